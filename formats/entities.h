// The named character references of HTML5 ("&eacute;", "&NotEqualTilde;"),
// matched case-sensitively as HTML does.
#pragma once

#include <QByteArrayView>

namespace tables {

// The one or two characters the entity name (without '&' and ';') stands
// for, written to points; returns how many, 0 for a name HTML does not have.
int htmlEntity(QByteArrayView name, char32_t *points);

} // namespace tables
