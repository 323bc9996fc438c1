#pragma once

#include <QString>

// The class of a captured clipboard text. The raw value is the case name.
enum class ClipboardContentType { text, url, email, code, number };

namespace ClipboardContentTypes {

QString rawValue(ClipboardContentType type);

// Classifies `text` after trimming white space and line breaks; the first
// matching rule decides:
//  1. url: parses as a strict URL and contains "://";
//  2. email: contains "@" and "." and no space;
//  3. number: the whole text is a C-locale strtod number (decimal, hexadecimal,
//     infinity and not-a-number forms);
//  4. code: contains "{", "func ", "class ", "import ", "let " or "var ";
//  5. text: everything else.
ClipboardContentType detect(const QString& text);

} // namespace ClipboardContentTypes
