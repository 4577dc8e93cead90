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

// An MTEXT value: one entry per paragraph (\P and \X break lines);
// formatting groups, font, height, colour and alignment codes go; stacked
// fractions read "a/b".
std::vector<std::string> PlainMText(std::string_view value);

// A piece of MTEXT in one format, as its codes and groups set it.
struct TextRun {
  std::string text;    // UTF-8, the %% codes read
  double height = 1;   // times the entity's height (\H)
  double width = 1;    // times the entity's width factor (\W)
  double oblique = 0;  // degrees, \Q; 0 the entity's
  std::string font;    // \f family or \F font file; empty: the style's
  bool bold = false, italic = false;
  int color = -1;      // ACI of \C; -1 the entity's
  int trueColor = -1;  // 0xRRGGBB of \c; -1 none
  bool underline = false, overline = false;
  bool stacked = false;  // a stacked fraction, read "a/b"
};
// A paragraph of MTEXT: its runs in order; `column` marks a paragraph that
// begins a new column (\N).
struct TextParagraph {
  std::vector<TextRun> runs;
  bool column = false;
};

// An MTEXT value as paragraphs of runs: \P (and ^J, \X) end paragraphs,
// braces group formats, \C \c \H \W \Q \f \F \L \l \O \o \S \~ and
// \U+ are read, other codes go.
std::vector<TextParagraph> ParseMText(std::string_view value);

// UTF-8 to GB18030, the library's text encoding (code page 936 as it
// stands, and all of Unicode besides).
std::string Utf8ToGb18030(std::string_view utf8);

}  // namespace dxf
