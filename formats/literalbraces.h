// Braces in text that other tools wrote: in a Markdown note or a CSV, a
// "{...}" that names no table of the file nor a built-in one and is no roll
// ("{5e|Polymorph}", "{{title}}" in prose) is the text its author wrote, as is
// a brace without its partner. The table language's own .tsv keeps them as
// errors.
#pragma once

#include "tablefile.h"

#include <QString>

namespace tables {

// Escapes every such brace of the file's fields, so the table language
// reads it as the character, and notes each literal once, on the table and
// line it first stands in. firstName names the rows before any heading.
void literalForeignBraces(TextFile &file, const QString &firstName);

} // namespace tables
