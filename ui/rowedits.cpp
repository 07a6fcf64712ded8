#include "rowedits.h"

#include "clipboardformats.h"

#include <QAction>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace ui {
namespace {

// Enough to take back a long evening's work; a Clear step keeps the panes it
// emptied, so the oldest steps go.
constexpr std::size_t MaxSteps = 1000;

// The text from from to to, with a line break for each paragraph's end (the
// document's last one included).
QString textOf(QTextDocument *document, int from, int to)
{
    if (to <= from)
        return {};
    const int last = document->characterCount() - 1; // the final paragraph end cannot be selected
    QTextCursor cursor(document);
    cursor.setPosition(std::min(from, last));
    cursor.setPosition(std::min(to, last), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (to > last)
        text += QLatin1Char('\n');
    return text;
}

void replaceText(QTextDocument *document, int from, int to, const QString &text)
{
    // Inside an edit block the cursor does not lay out the row it lands on.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

// Puts text in place of all a pane holds in one go; the cursor and its
// selection stay on their rows and columns, and the view where it was, so a
// reroll over every row can be pressed again. (It costs what replacing the
// rows does: the document makes a paragraph a line either way.)
void replaceWhole(QPlainTextEdit *pane, const QString &text)
{
    QTextDocument *document = pane->document();
    const QTextCursor cursor = pane->textCursor();
    const auto rowColumn = [document](int pos) {
        const QTextBlock block = document->findBlock(pos);
        return std::pair{block.blockNumber(), pos - block.position()};
    };
    const auto anchor = rowColumn(cursor.anchor()), position = rowColumn(cursor.position());
    const int vertical = pane->verticalScrollBar()->value();
    const int horizontal = pane->horizontalScrollBar()->value();
    document->setPlainText(text);
    const auto place = [document](std::pair<int, int> at) {
        const QTextBlock block = document->findBlockByNumber(at.first);
        return block.isValid() ? block.position() + std::min(at.second, block.length() - 1)
                               : document->characterCount() - 1;
    };
    QTextCursor moved(document);
    moved.setPosition(place(anchor));
    moved.setPosition(place(position), QTextCursor::KeepAnchor);
    pane->setTextCursor(moved);
    pane->verticalScrollBar()->setValue(vertical);
    pane->horizontalScrollBar()->setValue(horizontal);
}

int rowStart(QTextDocument *document, int row)
{
    return document->findBlockByNumber(row).position();
}

int rowEnd(QTextDocument *document, int row)
{
    const QTextBlock block = document->findBlockByNumber(row);
    return block.position() + block.length() - 1;
}

// The roller's lines as the document stores them.
QString paragraphs(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()))
        .replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// An empty document set up as the pane's own was.
QTextDocument *emptyLike(const QTextDocument *model, QObject *owner)
{
    auto *document = new QTextDocument(owner);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(model->defaultFont());
    document->setDefaultTextOption(model->defaultTextOption());
    document->setDocumentMargin(model->documentMargin());
    document->setUndoRedoEnabled(false);
    return document;
}

} // namespace

QAction *windowAction(QWidget *window, QObject *owner, const char *name, const QString &text,
                      const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

RowEdits::RowEdits(QWidget *window, const std::array<ResultPane *, 3> &panes, Reroll reroll)
    : QObject(window), m_panes(panes), m_reroll(std::move(reroll)), m_current(panes[0])
{
    setObjectName(QStringLiteral("rowEdits"));
    for (int i = 0; i < 3; ++i) {
        ResultPane *pane = m_panes[std::size_t(i)];
        pane->setWatcher(this);
        // The window keeps the one history; the panes keep none of their own.
        pane->document()->setUndoRedoEnabled(false);
        watch(pane->document(), i);
    }
    m_origins.assign(std::size_t(m_panes[0]->document()->blockCount()), 0);

    using K = QKeySequence;
    m_undo = windowAction(window, this, "undomen", QStringLiteral("&Undo"), {K(Qt::CTRL | Qt::Key_Z)});
    m_redo = windowAction(window, this, "redomen", QStringLiteral("&Redo"),
                          {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)});
    connect(m_undo, &QAction::triggered, this, &RowEdits::undo);
    connect(m_redo, &QAction::triggered, this, &RowEdits::redo);
    updateActions();
}

RowEdits::~RowEdits()
{
    for (Step &step : m_steps)
        discard(step);
}

int RowEdits::indexOf(const QPlainTextEdit *pane) const
{
    return int(std::find(m_panes.begin(), m_panes.end(), pane) - m_panes.begin());
}

QTextDocument *RowEdits::doc(int pane) const
{
    return m_panes[std::size_t(pane)]->document();
}

void RowEdits::watch(QTextDocument *document, int pane)
{
    // A document parked by Clear never changes, so its signals only ever
    // come while it is shown.
    connect(document, &QTextDocument::contentsChange, this, [this, pane](int pos, int removed, int added) {
        if (m_applying)
            return;
        const bool twice = m_pending.pane >= 0;
        m_pending = {pane, twice, pos, removed, added};
    });
    // Sent once the layout has the change, so the other panes may follow.
    connect(document, &QTextDocument::contentsChanged, this, [this, pane] {
        if (!m_applying && m_pending.pane == pane)
            changed(pane);
    });
    connect(document, &QTextDocument::contentsChanged, this, &RowEdits::rowsChanged);
}

void RowEdits::editStarts(ResultPane *pane)
{
    if (m_group++ == 0)
        m_grouped = false;
    aboutToEdit(pane);
}

void RowEdits::editEnds()
{
    --m_group;
}

RowEdits::UserEdit::UserEdit(RowEdits *edits, ResultPane *pane) : m_edits(edits)
{
    if (m_edits)
        m_edits->editStarts(pane);
}

RowEdits::UserEdit::~UserEdit()
{
    if (m_edits)
        m_edits->editEnds();
}

void RowEdits::aboutToEdit(ResultPane *pane)
{
    // The rows of the selection or cursor and one on each side: enough for
    // any key that deletes without a selection, a word or a line end.
    QTextDocument *document = pane->document();
    const QTextCursor cursor = pane->textCursor();
    QTextBlock first = document->findBlock(cursor.selectionStart());
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    if (first.previous().isValid())
        first = first.previous();
    if (last.next().isValid())
        last = last.next();
    m_before = {indexOf(pane), cursor.hasSelection(), first.position(),
                textOf(document, first.position(), last.position() + last.length())};
}

void RowEdits::changed(int i)
{
    const Pending p = std::exchange(m_pending, {});
    const Before before = std::exchange(m_before, {});
    QTextDocument *d = doc(i);
    QString added = textOf(d, p.pos, p.pos + p.added);
    const bool known = !p.muddled && before.pane == i && p.pos >= before.from
        && p.pos + p.removed <= before.from + before.text.size();
    if (!known) {
        // A change that came in a way no pane announced: the rows are kept
        // level by their count alone, and the history, whose places no
        // longer hold, starts again.
        const int row = d->findBlock(p.pos).blockNumber();
        const int net = d->blockCount() - rowCount();
        if (net == 0 && p.removed == p.added)
            return; // laid out again, or changed in place: every place still holds
        Step step;
        if (net > 0)
            insertRows(step, i, row + 1, net);
        else if (net < 0)
            joinRows(step, i, row, -net);
        reset();
        return;
    }
    QString removed = before.text.mid(p.pos - before.from, p.removed);
    // What the document reports as changed but is the same on both sides;
    // the end first, so that a change reaching the document's last
    // paragraph end keeps it, and the change stays inside the text.
    qsizetype tail = 0;
    while (tail < removed.size() && tail < added.size()
           && removed[removed.size() - 1 - tail] == added[added.size() - 1 - tail])
        ++tail;
    qsizetype head = 0;
    while (head < removed.size() - tail && head < added.size() - tail && removed[head] == added[head])
        ++head;
    removed = removed.mid(head, removed.size() - head - tail);
    added = added.mid(head, added.size() - head - tail);
    const int pos = p.pos + int(head);
    if (removed.isEmpty() && added.isEmpty()) {
        followingChange(i);
        return;
    }

    const int breaksRemoved = int(removed.count(QLatin1Char('\n')));
    const int breaksAdded = int(added.count(QLatin1Char('\n')));
    const bool withinRow = breaksRemoved == 0 && breaksAdded == 0;
    if (withinRow && mergeTyping(i, pos, removed, int(added.size()))) {
        m_grouped = m_group > 0;
        followingChange(i);
        return;
    }

    Step step;
    step.pane = i;
    step.typing = withinRow;
    step.changes.push_back(TextSwap{i, pos, int(added.size()), removed});
    const QTextBlock block = d->findBlock(pos);
    const int row = block.blockNumber();
    const int column = pos - block.position();
    if (breaksRemoved > 0 && added.isEmpty() && column == 0 && removed.endsWith(QLatin1Char('\n'))
        && before.selection) {
        // Whole rows selected and deleted: gone from every pane.
        removeRows(step, i, row, breaksRemoved);
    } else {
        if (breaksRemoved > 0)
            joinRows(step, i, row, breaksRemoved);
        // The row the text after the change ends in.
        const QTextBlock last = d->findBlockByNumber(row + breaksAdded);
        const bool movedDown = column == 0 && last.length() - 1 > pos + added.size() - last.position();
        if (breaksAdded > 0) {
            // Where the row's text moved down whole (Return at its start),
            // the other panes' rows move down with it.
            insertRows(step, i, movedDown ? row : row + 1, breaksAdded);
        }
        // A row whose text the referee changed is theirs: Reroll leaves it.
        // Return at a row's start or end only moves it or adds empty rows.
        const bool breaksOnly = removed.isEmpty() && breaksAdded == added.size();
        if (!(breaksOnly && (movedDown || last.length() == 1)))
            markTyped(step, row, d->findBlock(pos + int(added.size())).blockNumber());
    }
    push(std::move(step));
    followingChange(i);
}

void RowEdits::followingChange(int pane)
{
    // One key may change the text twice (Return over a selection takes the
    // selection out, then breaks the row): the second change is read
    // against the text as it is now, and joins the step of the first.
    if (m_group > 0)
        aboutToEdit(m_panes[std::size_t(pane)]);
}

bool RowEdits::mergeTyping(int pane, int pos, const QString &removed, int added)
{
    if (m_done != m_steps.size() || m_steps.empty())
        return false;
    // A typing step is its text and, where it made a rolled row typed, the
    // row's origin.
    Step &last = m_steps.back();
    if (!last.typing || last.pane != pane)
        return false;
    TextSwap &typed = std::get<TextSwap>(last.changes.front());
    const int end = typed.pos + typed.length;
    if (pos > end || pos + removed.size() < typed.pos)
        return false;
    // One change over both: what was there before either, and what is now.
    const int from = std::min(typed.pos, pos);
    const int to = std::max(end, pos + int(removed.size()));
    const QString before = pos < typed.pos ? removed.left(typed.pos - pos) : QString();
    const QString after = pos + removed.size() > end ? removed.mid(end - pos) : QString();
    typed.other = before + typed.other + after;
    typed.length = (to - from) - int(removed.size()) + added;
    typed.pos = from;
    updateActions();
    return true;
}

void RowEdits::apply(Step &step, TextSwap swap)
{
    step.changes.emplace_back(std::move(swap));
    this->swap(step.changes.back());
}

void RowEdits::setOrigins(Step &step, int row, int length, std::vector<quint16> origins)
{
    step.changes.emplace_back(OriginSwap{row, length, std::move(origins)});
    swap(step.changes.back());
}

void RowEdits::joinRows(Step &step, int except, int row, int count)
{
    for (int j = 0; j < 3; ++j) {
        if (j == except)
            continue;
        QTextBlock block = doc(j)->findBlockByNumber(row);
        const int from = block.position();
        QString joined = block.text();
        for (int n = 0; n < count; ++n) {
            block = block.next();
            const QString next = block.text();
            // Two lines that both hold text stay apart to the eye.
            if (!joined.trimmed().isEmpty() && !next.trimmed().isEmpty()) {
                while (joined.endsWith(QLatin1Char(' ')))
                    joined.chop(1);
                joined += QLatin1String(" / ");
            }
            joined += next;
        }
        const int to = block.position() + block.length() - 1;
        apply(step, {j, from, to - from, joined});
    }
    // Rows joined by the referee are theirs.
    setOrigins(step, row, count + 1, {0});
}

void RowEdits::markTyped(Step &step, int first, int last)
{
    const auto from = m_origins.begin() + first, to = m_origins.begin() + last + 1;
    if (std::any_of(from, to, [](quint16 o) { return o != 0; }))
        setOrigins(step, first, last - first + 1, std::vector<quint16>(std::size_t(last - first + 1), 0));
}

void RowEdits::insertRows(Step &step, int except, int row, int count)
{
    for (int j = 0; j < 3; ++j)
        if (j != except)
            apply(step, {j, row == 0 ? 0 : rowEnd(doc(j), row - 1), 0, QString(count, QLatin1Char('\n'))});
    setOrigins(step, row, 0, std::vector<quint16>(std::size_t(count), 0));
}

void RowEdits::removeRows(Step &step, int except, int row, int count)
{
    for (int j = 0; j < 3; ++j) {
        if (j == except)
            continue;
        const int from = rowStart(doc(j), row);
        apply(step, {j, from, rowStart(doc(j), row + count) - from, QString()});
    }
    setOrigins(step, row, count, {});
}

void RowEdits::swap(Change &change)
{
    ++m_applying;
    m_before = {};
    if (auto *text = std::get_if<TextSwap>(&change)) {
        QTextDocument *d = doc(text->pane);
        if (text->whole) {
            QString taken = d->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            replaceWhole(m_panes[std::size_t(text->pane)], text->other);
            text->length = int(text->other.size());
            text->other = std::move(taken);
            --m_applying;
            emit rowsChanged();
            return;
        }
        QString taken = textOf(d, text->pos, text->pos + text->length);
        replaceText(d, text->pos, text->pos + text->length, text->other);
        text->length = int(text->other.size());
        text->other = std::move(taken);
    } else if (auto *origins = std::get_if<OriginSwap>(&change)) {
        const auto at = m_origins.begin() + origins->row;
        std::vector<quint16> taken(at, at + origins->length);
        m_origins.erase(at, at + origins->length);
        m_origins.insert(m_origins.begin() + origins->row, origins->other.begin(), origins->other.end());
        origins->length = int(origins->other.size());
        origins->other = std::move(taken);
    } else {
        swapDocuments(std::get<DocSwap>(change));
    }
    --m_applying;
    emit rowsChanged();
}

void RowEdits::swapDocuments(DocSwap &parked)
{
    // Read every pane before changing any: the panes scroll together.
    std::array<Parked, 3> shown;
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const QPlainTextEdit *pane = m_panes[i];
        shown[i] = {pane->document(), pane->textCursor(), pane->verticalScrollBar()->value(),
                    pane->horizontalScrollBar()->value()};
    }
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        QPlainTextEdit *pane = m_panes[i];
        // A pane deletes a document it owns when it gets another one.
        shown[i].document->setParent(this);
        parked.panes[i].document->setParent(pane);
        pane->setDocument(parked.panes[i].document);
        if (!parked.panes[i].cursor.isNull())
            pane->setTextCursor(parked.panes[i].cursor);
    }
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        m_panes[i]->verticalScrollBar()->setValue(parked.panes[i].vertical);
        m_panes[i]->horizontalScrollBar()->setValue(parked.panes[i].horizontal);
    }
    parked.panes = shown;
    std::swap(m_origins, parked.origins);
}

void RowEdits::push(Step step)
{
    // What one user action changes is one step.
    if (m_group > 0 && m_grouped && m_done == m_steps.size() && m_done > 0) {
        Step &last = m_steps.back();
        std::move(step.changes.begin(), step.changes.end(), std::back_inserter(last.changes));
        last.typing = false;
        updateActions();
        return;
    }
    while (m_steps.size() > m_done) {
        discard(m_steps.back());
        m_steps.pop_back();
    }
    m_steps.push_back(std::move(step));
    if (m_steps.size() > MaxSteps) {
        discard(m_steps.front());
        m_steps.pop_front();
    }
    m_done = m_steps.size();
    m_grouped = m_group > 0;
    updateActions();
}

void RowEdits::discard(Step &step)
{
    for (Change &change : step.changes) {
        if (auto *parked = std::get_if<DocSwap>(&change)) {
            for (Parked &pane : parked->panes) {
                pane.cursor = QTextCursor();
                delete std::exchange(pane.document, nullptr);
            }
        }
    }
}

void RowEdits::reset()
{
    for (Step &step : m_steps)
        discard(step);
    m_steps.clear();
    m_done = 0;
    updateActions();
}

void RowEdits::undo()
{
    if (!canUndo())
        return;
    Step &step = m_steps[--m_done];
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change)
        swap(*change);
    showChange(step);
    showRowStarts();
    updateActions();
}

void RowEdits::redo()
{
    if (!canRedo())
        return;
    Step &step = m_steps[m_done++];
    for (Change &change : step.changes)
        swap(change);
    showChange(step);
    showRowStarts();
    updateActions();
}

void RowEdits::showChange(const Step &step)
{
    // Typing taken back or done again puts the cursor where it happened.
    if (step.pane < 0)
        return;
    const auto &text = std::get<TextSwap>(step.changes.front());
    QPlainTextEdit *pane = m_panes[std::size_t(text.pane)];
    QTextCursor cursor(pane->document());
    cursor.setPosition(text.pos + text.length);
    pane->setTextCursor(cursor);
}

void RowEdits::showRowStarts()
{
    // After a change the referee did not type, every pane shows the start of
    // its rows again, unless its cursor needs the view where it is.
    for (QPlainTextEdit *pane : m_panes) {
        QScrollBar *sideways = pane->horizontalScrollBar();
        const int was = sideways->value();
        sideways->setValue(0);
        if (pane->hasFocus() && pane->cursorRect().right() >= pane->viewport()->width())
            sideways->setValue(was);
    }
}

void RowEdits::appendTexts(Step &step, const std::array<QString, 3> &texts)
{
    for (int j = 0; j < 3; ++j) {
        const int end = doc(j)->characterCount() - 1;
        apply(step, {j, end, 0, texts[std::size_t(j)]});
    }
}

void RowEdits::roll(const RowOrigin &origin, const Roll &roll)
{
    roller::StringPanes drawn;
    roll(drawn);
    const std::array<QString, 3> texts{paragraphs(drawn.item), paragraphs(drawn.scarcity),
                                       paragraphs(drawn.cost)};
    const auto count = std::size_t(texts[0].count(QLatin1Char('\n')));
    if (count == 0)
        return;
    // The first rolled line goes on the last row, after anything typed
    // there, which keeps the row the referee's.
    const int last = rowCount() - 1;
    const auto [item, scarcity, cost] = row(last);
    const bool typed = !item.isEmpty() || !scarcity.isEmpty() || !cost.isEmpty();
    Step step;
    appendTexts(step, texts);
    // Each row remembers the table that rerolls it alone: a gem of a
    // hoard's count of gems, its table of gems.
    std::vector<quint16> origins;
    for (std::size_t k = 0; k < count; ++k)
        origins.push_back(originIdOf(origin, drawn, k));
    if (typed)
        origins.front() = 0;
    origins.push_back(0);
    setOrigins(step, last, 1, std::move(origins));
    push(std::move(step));
    showRowStarts();
}

void RowEdits::append(const QString &item, const QString &scarcity, const QString &cost)
{
    std::array<QString, 3> texts{item, scarcity, cost};
    qsizetype lines = 0;
    for (QString &text : texts) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines = std::max(lines, text.count(QLatin1Char('\n')));
    }
    for (QString &text : texts)
        text += QString(lines - text.count(QLatin1Char('\n')), QLatin1Char('\n'));
    Step step;
    const int rows = rowCount();
    appendTexts(step, texts);
    setOrigins(step, rows, 0, std::vector<quint16>(std::size_t(lines), 0));
    push(std::move(step));
}

void RowEdits::replaceAll(const std::array<QString, 3> &texts, const std::vector<RowOrigin> &sources,
                          const std::vector<quint16> &origins)
{
    Step step;
    for (int j = 0; j < 3; ++j)
        apply(step, {j, 0, doc(j)->characterCount() - 1, texts[std::size_t(j)]});
    std::vector<quint16> ids;
    ids.reserve(origins.size());
    for (const quint16 o : origins)
        ids.push_back(o == 0 || o > sources.size() ? quint16(0) : originId(sources[o - 1u]));
    setOrigins(step, 0, rowCount(), std::move(ids));
    push(std::move(step));
}

void RowEdits::clear()
{
    if (std::all_of(m_panes.begin(), m_panes.end(),
                    [](const QPlainTextEdit *p) { return p->document()->characterCount() <= 1; }))
        return; // nothing to take back
    DocSwap parked;
    for (int i = 0; i < 3; ++i) {
        parked.panes[std::size_t(i)].document = emptyLike(doc(i), this);
        watch(parked.panes[std::size_t(i)].document, i);
    }
    parked.origins = {0};
    Step step;
    step.changes.emplace_back(std::move(parked));
    swap(step.changes.back());
    push(std::move(step));
}

quint16 RowEdits::originId(const RowOrigin &origin)
{
    const auto known = std::find(m_sources.begin(), m_sources.end(), origin);
    if (known != m_sources.end())
        return quint16(known - m_sources.begin() + 1);
    if (m_sources.size() >= 0xffff)
        return 0; // remembered as typed: it cannot be rerolled
    m_sources.push_back(origin);
    return quint16(m_sources.size());
}

quint16 RowEdits::originIdOf(const RowOrigin &rolled, const roller::StringPanes &drawn, std::size_t k)
{
    if (k >= drawn.tables.size() || drawn.tables[k].empty())
        return originId(rolled);
    return originId({0, rolled.file, QString::fromStdString(drawn.tables[k])});
}

std::pair<int, int> RowEdits::touchedRows() const
{
    const QTextCursor cursor = m_current->textCursor();
    QTextDocument *d = m_current->document();
    const QTextBlock last = d->findBlock(cursor.selectionEnd());
    const int first = d->findBlock(cursor.selectionStart()).blockNumber();
    // A selection of whole rows ends at the start of the next one.
    int end = last.blockNumber();
    if (end > first && cursor.selectionEnd() == last.position())
        --end;
    return {first, end};
}

std::array<QString, 3> RowEdits::row(int row) const
{
    return {doc(0)->findBlockByNumber(row).text(), doc(1)->findBlockByNumber(row).text(),
            doc(2)->findBlockByNumber(row).text()};
}

void RowEdits::setCurrent(ResultPane *pane)
{
    m_current = pane;
}

RowOrigin RowEdits::origin(int row) const
{
    const quint16 id = m_origins[std::size_t(row)];
    return id == 0 ? RowOrigin{} : m_sources[id - 1u];
}

void RowEdits::rerollRows(int first, int last)
{
    // Each table rolls once, for all of its rows in the range, in the order
    // they first come; typed rows, and rows whose table is gone, stay as
    // they are.
    std::vector<std::pair<quint16, std::vector<int>>> tables;
    std::vector<int> groups; // grouped rows, which roll their count of draws again
    for (int row = first; row <= last; ++row) {
        const quint16 id = m_origins[std::size_t(row)];
        if (id == 0)
            continue;
        if (m_sources[id - 1u].draws > 1) {
            groups.push_back(row);
            continue;
        }
        auto known =
            std::find_if(tables.begin(), tables.end(), [id](const auto &t) { return t.first == id; });
        if (known == tables.end())
            known = tables.insert(tables.end(), {id, {}});
        known->second.push_back(row);
    }
    std::vector<std::array<QString, 3>> fresh(std::size_t(last - first + 1));
    std::vector<bool> rerolled(fresh.size(), false);
    bool any = false;
    // Rows whose new draw is other than one row of their own table (a row
    // of a hoard that drew a count of gems), and grouped rows: put in their
    // place once the rest are, as the rows they gave.
    struct Replaced {
        int row;
        std::vector<RowGroup> groups;
        std::vector<quint16> origins;
    };
    std::vector<Replaced> replaced;
    for (const auto &[id, rows] : tables) {
        Redrawn drawn;
        if (!redraw(m_sources[id - 1u], int(rows.size()), drawn))
            continue;
        std::size_t at = 0; // the first row of draw k
        for (std::size_t k = 0; k < rows.size() && k < drawn.draws.size(); ++k) {
            const auto n = std::size_t(drawn.draws[k]);
            if (n == 1 && drawn.origins[at] == id) {
                fresh[std::size_t(rows[k] - first)] = drawn.rows[at];
                rerolled[std::size_t(rows[k] - first)] = true;
                any = true;
            } else if (n > 0) { // a count of none leaves the row as it is
                Replaced by{
                    rows[k],
                    {},
                    {drawn.origins.begin() + qsizetype(at), drawn.origins.begin() + qsizetype(at + n)}};
                for (std::size_t i = 0; i < n; ++i)
                    by.groups.push_back({drawn.rows[at + i], 1, {int(i)}});
                replaced.push_back(std::move(by));
            }
            at += n;
        }
    }
    // Grouped rows from the bottom up, grouped again.
    for (auto row = groups.rbegin(); row != groups.rend(); ++row) {
        RowOrigin one = m_sources[m_origins[std::size_t(*row)] - 1u];
        const int count = std::exchange(one.draws, 1);
        Redrawn drawn;
        if (redraw(one, count, drawn) && !drawn.rows.empty())
            replaced.push_back({*row, ui::groupRows(drawn.rows), std::move(drawn.origins)});
    }
    if (!any && replaced.empty())
        return;
    // One change a pane over the whole range, however many rows it holds;
    // over most of the rows, over all of them, keeping the selection (swap()).
    const bool whole = 2 * (last - first + 1) > rowCount();
    const int top = whole ? 0 : first, bottom = whole ? rowCount() - 1 : last;
    Step step;
    for (int j = 0; any && j < 3; ++j) {
        QString text;
        QTextBlock block = doc(j)->findBlockByNumber(top);
        const int from = block.position();
        for (int row = top; row <= bottom; ++row, block = block.next()) {
            if (row > top)
                text += QLatin1Char('\n');
            const auto k = std::size_t(row - first);
            text += row >= first && row <= last && rerolled[k] ? fresh[k][std::size_t(j)] : block.text();
        }
        apply(step, {j, from, rowEnd(doc(j), bottom) - from, text, whole});
    }
    // From the bottom up, so that the rows one adds move none still to come.
    std::sort(replaced.begin(), replaced.end(),
              [](const Replaced &a, const Replaced &b) { return a.row > b.row; });
    for (const Replaced &by : replaced)
        replaceByGroups(step, by.row, 1, by.groups, by.origins);
    push(std::move(step));
    showRowStarts();
}

bool RowEdits::redraw(const RowOrigin &source, int count, Redrawn &out)
{
    roller::StringPanes drawn;
    if (!m_reroll(source, count, drawn))
        return false;
    std::array<QStringList, 3> lines{paragraphs(drawn.item).split(QLatin1Char('\n')),
                                     paragraphs(drawn.scarcity).split(QLatin1Char('\n')),
                                     paragraphs(drawn.cost).split(QLatin1Char('\n'))};
    for (std::size_t k = 0; k + 1 < std::size_t(lines[0].size()); ++k) {
        const auto at = qsizetype(k);
        out.rows.push_back({lines[0][at], lines[1].value(at), lines[2].value(at)});
        out.origins.push_back(originIdOf(source, drawn, k));
    }
    out.draws = std::move(drawn.draws);
    return true;
}

void RowEdits::pasteRows(int row, const std::vector<std::array<QString, 3>> &fields,
                         const std::vector<RowOrigin> &origins)
{
    if (fields.empty())
        return;
    Step step;
    for (int j = 0; j < 3; ++j) {
        QString text;
        for (const auto &fieldsOfRow : fields)
            text += fieldsOfRow[std::size_t(j)] + QLatin1Char('\n');
        apply(step, {j, rowStart(doc(j), row), 0, text});
    }
    std::vector<quint16> ids;
    ids.reserve(origins.size());
    for (const RowOrigin &origin : origins)
        ids.push_back(origin == RowOrigin{} ? quint16(0) : originId(origin));
    setOrigins(step, row, 0, std::move(ids));
    push(std::move(step));
}

QMimeData *RowEdits::rowsData(int first, int last) const
{
    CopiedRows rows;
    for (int k = first; k <= last; ++k) {
        rows.fields.push_back(row(k));
        rows.origins.push_back(origin(k));
    }
    return rowsMimeData(rows);
}

bool RowEdits::holdsRows(const QMimeData *source) const
{
    return rowsOf(source).has_value();
}

int RowEdits::pasteRowsFrom(const QMimeData *source, int row)
{
    const std::optional<CopiedRows> rows = rowsOf(source);
    if (!rows)
        return 0;
    pasteRows(row, rows->fields, rows->origins);
    return int(rows->fields.size());
}

void RowEdits::insertRow(int row)
{
    Step step;
    insertRows(step, -1, row, 1);
    push(std::move(step));
}

void RowEdits::deleteRows(int first, int last)
{
    Step step;
    if (last < rowCount() - 1) {
        removeRows(step, -1, first, last - first + 1);
    } else {
        // The last row stays, emptied, so that the next roll starts on a
        // row of its own.
        for (int j = 0; j < 3; ++j) {
            const int from = rowStart(doc(j), first);
            if (rowEnd(doc(j), last) > from)
                apply(step, {j, from, rowEnd(doc(j), last) - from, QString()});
        }
        if (step.changes.empty() && first == last)
            return;
        setOrigins(step, first, last - first + 1, {0});
    }
    push(std::move(step));
}

void RowEdits::updateActions()
{
    m_undo->setEnabled(canUndo());
    m_redo->setEnabled(canRedo());
}

} // namespace ui
