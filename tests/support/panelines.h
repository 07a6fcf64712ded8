// What a pane holds after rolls: each field followed by ". " and CR LF.
#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

namespace testsupport {

// The pane text that rolls of these fields leave, in order.
inline QString paneLines(const QStringList &fields)
{
    QString text;
    for (const QString &f : fields)
        text += f + QStringLiteral(". \r\n");
    return text;
}

// A catalogue string (ASCII) as a QString.
inline QString qs(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace testsupport
