/*
 * Checks that ReportText lays out the item, scarcity and cost panes under their headings and then
 * appends a footer built from the product texts. Each pane comes out as its heading followed by a
 * space and CRLF, one blank CRLF line, the pane's bytes unchanged, and then two more CRLFs.
 * Because nothing is added to or removed from a pane, rolled lines that already end in CRLF and
 * typed text that does not both come out as given.
 */
#include "producttexts.h"
#include "reporttext.h"

#include <QtTest>

using report::ReportText;

class TestReportText : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
};

void TestReportText::text_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QByteArray>("scarcity");
    QTest::addColumn<QByteArray>("cost");
    QTest::addColumn<QByteArray>("body");

    // One roll of row 1 of Models and Miniatures.
    QTest::newRow("one roll") << QByteArray("Tiny bag. \r\n") << QByteArray("Common. \r\n")
                              << QByteArray("2 cp. \r\n")
                              << QByteArray("Items: \r\n\r\nTiny bag. \r\n\r\n\r\n"
                                            "Scarcity: \r\n\r\nCommon. \r\n\r\n\r\n"
                                            "Cost: \r\n\r\n2 cp. \r\n\r\n\r\n");
    // Empty panes still get their headings and all their line ends, so the layout keeps its shape
    // with nothing in it.
    QTest::newRow("empty panes") << QByteArray() << QByteArray() << QByteArray()
                                 << QByteArray("Items: \r\n\r\n\r\n\r\n"
                                               "Scarcity: \r\n\r\n\r\n\r\n"
                                               "Cost: \r\n\r\n\r\n\r\n");
    // Typed text goes in unchanged, without the ". " of rolled lines, and
    // whatever bytes the user's encoding gave it.
    QTest::newRow("typed") << QByteArray("my own \xc3\xa9p\xc3\xa9\x65") << QByteArray("rare-ish")
                           << QByteArray("--")
                           << QByteArray("Items: \r\n\r\nmy own \xc3\xa9p\xc3\xa9\x65\r\n\r\n"
                                         "Scarcity: \r\n\r\nrare-ish\r\n\r\n"
                                         "Cost: \r\n\r\n--\r\n\r\n");
}

void TestReportText::text()
{
    QFETCH(QByteArray, items);
    QFETCH(QByteArray, scarcity);
    QFETCH(QByteArray, cost);
    QFETCH(QByteArray, body);
    // The footer lines are joined by LF alone; no line end after the last.
    const QByteArray footer = QByteArray("----------------------\nOddmentor\n") + product::MakerNotice
        + "\nVisit Quillhollow at " + product::SiteAddress;
    const std::string text = ReportText(items.toStdString(), scarcity.toStdString(), cost.toStdString());
    // The comparison is byte for byte, so any translated line end or re-encoded typed byte would
    // fail it.
    QCOMPARE(QByteArray::fromStdString(text), body + footer);
}

QTEST_APPLESS_MAIN(TestReportText)
#include "tst_reporttext.moc"
