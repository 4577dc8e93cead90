// DXF text strings to plain text: the %% control codes of TEXT, the
// formatting codes of MTEXT, \U+ escapes, and the code page of files older
// than R2007. Everything comes out as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dxf {

// Bytes of a file older than R2007 in its $DWGCODEPAGE ("ANSI_1252") to
// UTF-8; text that is not valid in that code page keeps its ASCII and gets
// "?" for the rest.
std::string ToUtf8(std::string_view bytes, std::string_view codepage);

// A TEXT or ATTRIB value: %%d, %%p, %%c and %%nnn become their characters,
// the underline and overline switches go, \U+XXXX becomes its character.
std::string PlainText(std::string_view value);

// An MTEXT value: one entry per line (\P and \X break lines); formatting
// groups, font, height, colour and alignment codes go; stacked fractions
// read "a/b".
std::vector<std::string> PlainMText(std::string_view value);

// UTF-8 to code page 936, the library's text encoding; characters it cannot
// hold become "?".
std::string Utf8ToCp936(std::string_view utf8);

}  // namespace dxf
