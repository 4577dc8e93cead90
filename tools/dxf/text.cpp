/*
 * Turns DXF strings into UTF-8 text, and UTF-8 into GB18030. PlainText reads the %% codes and \U+
 * escapes of a single string. ParseMText walks an MTEXT value once with a stack of formats, one
 * per open brace, and cuts the text into runs wherever the format changes. It then passes each run
 * through PlainText, so the %% codes are read last, and PlainMText joins the runs of each
 * paragraph. Both code page conversions share Convert, which puts "?" for what it cannot carry
 * over.
 */
#include "tools/dxf/text.h"

#include <iconv.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace dxf {

namespace {

// Picks the sequence length by the size of the code point: 0xB0 gives the two bytes C2 B0. A value
// of 0x110000 or more appends nothing.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// \U+XXXX at s[i] (s[i] is the backslash): appends the character and
// returns the characters used, 0 when it is no such escape.
size_t UnicodeEscape(std::string_view s, size_t i, std::string& out) {
  if (i + 7 <= s.size() && s.substr(i, 3) == "\\U+") {
    std::string hex(s.substr(i + 3, 4));
    char* end = nullptr;
    unsigned long c = std::strtoul(hex.c_str(), &end, 16);
    // Reading must have reached the end of the four characters. With "00G0" it stops early,
    // nothing is appended and 0 is returned.
    if (end == hex.c_str() + 4) {
      AppendUtf8(out, static_cast<std::uint32_t>(c));
      return 7;
    }
  }
  return 0;
}

bool Ascii(std::string_view s) {
  // The unsigned type matters: where plain char is signed, bytes from 0x80 up would be negative
  // and pass as ASCII.
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string Convert(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // An empty result tells the caller that there is no such conversion.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = out.data();
  size_t room = out.size();
  while (left > 0) {
    // iconv moves src and dst and lowers left and room itself, so after an error src stands at the
    // sequence it stopped on and the loop can go on from there.
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
      if (room < 2) break;
      // A character the target cannot hold, or a broken sequence.
      *dst++ = '?';
      // room must follow dst by hand here, since the final resize works out the length from it.
      --room;
      ++src;
      --left;
      // Skip the rest of a UTF-8 sequence.
      while (left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80 &&
             std::string_view(from) == "UTF-8") {
        ++src;
        --left;
      }
    }
  }
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, std::string_view codepage) {
  // Besides saving the conversion, this returns early for empty input, so an empty result below
  // can be taken to mean that the converter did not open.
  if (Ascii(bytes)) return std::string(bytes);
  std::string from = "CP1252";
  if (codepage.substr(0, 5) == "ANSI_" || codepage.substr(0, 5) == "ansi_") {
    // "ANSI_1252" becomes "CP1252", the form of name given to iconv.
    from = "CP" + std::string(codepage.substr(5));
  }
  std::string out = Convert(bytes, "UTF-8", from.c_str());
  if (out.empty()) out = Convert(bytes, "UTF-8", "CP1252");
  return out;
}

std::string PlainText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
      if (c == 'd') {
        AppendUtf8(out, 0xB0);
      } else if (c == 'p') {
        AppendUtf8(out, 0xB1);
      } else if (c == 'c') {
        // The diameter sign as every face has it (few have U+2300).
        AppendUtf8(out, 0xD8);
      } else if (c == '%') {
        out += '%';
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t j = i + 2;
        unsigned code = 0;
        // Takes one to three digits: "%%176" gives the degree sign, while "%%65A" stops after 65
        // and leaves the second letter as text.
        while (j < s.size() && j < i + 5 && std::isdigit(static_cast<unsigned char>(s[j]))) {
          code = code * 10 + static_cast<unsigned>(s[j] - '0');
          ++j;
        }
        AppendUtf8(out, code);
        // The length varies with the digits, so the fixed step of three below must be skipped.
        i = j;
        continue;
      } else if (c != 'u' && c != 'o' && c != 'k') {
        // An unknown code stays in the text as written; only the u, o and k switches vanish.
        out.append(s.substr(i, 3));
      }
      i += 3;
      continue;
    }
    if (s[i] == '\\') {
      if (size_t n = UnicodeEscape(s, i, out)) {
        i += n;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::vector<TextParagraph> ParseMText(std::string_view s) {
  // Both lists start with one entry, so back() is valid from the first character on, even for an
  // empty value.
  std::vector<TextParagraph> paragraphs(1);
  std::vector<TextRun> formats(1);  // the format of each open brace
  auto run = [&]() -> TextRun& {
    auto& runs = paragraphs.back().runs;
    const TextRun& f = formats.back();
    // Text joins the last run only while the format is unchanged. A stacked piece is closed to
    // further text, even in the same format.
    if (runs.empty() || runs.back().stacked || runs.back().height != f.height ||
        runs.back().width != f.width || runs.back().oblique != f.oblique ||
        runs.back().font != f.font || runs.back().bold != f.bold ||
        runs.back().italic != f.italic || runs.back().color != f.color ||
        runs.back().trueColor != f.trueColor || runs.back().underline != f.underline ||
        runs.back().overline != f.overline) {
      runs.push_back(f);
      runs.back().text.clear();
    }
    return runs.back();
  };
  auto value = [&](size_t from, size_t& next) {
    size_t end = s.find(';', from);
    if (end == std::string_view::npos) end = s.size();
    // Without a closing ';' the value runs to the end of the string, and next lies past it, which
    // ends the main loop.
    next = end + 1;
    return std::string(s.substr(from, end - from));
  };
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '{') {
      // Codes inside the braces change only this copy: in "{\C1;a}b" the "a" gets colour 1 and the
      // "b" is back at -1.
      formats.push_back(formats.back());
      ++i;
      continue;
    }
    if (c == '}') {
      // The bottom entry stays even for an unmatched '}', because run() needs a current format.
      if (formats.size() > 1) formats.pop_back();
      ++i;
      continue;
    }
    if (c == '^' && i + 1 < s.size()) {
      // Caret codes: ^I tab, ^J line feed, "^ " a caret, ^X a control
      // character (left out).
      char n = s[i + 1];
      if (n == 'J') {
        paragraphs.emplace_back();
      } else if (n == 'I') {
        run().text += ' ';
      } else if (n == ' ') {
        run().text += '^';
      }
      i += 2;
      continue;
    }
    if (c != '\\' || i + 1 >= s.size()) {
      run().text += c;
      ++i;
      continue;
    }
    // run() may open a run here although no escape follows; if it stays empty, it is removed at
    // the end.
    if (size_t n = UnicodeEscape(s, i, run().text)) {
      i += n;
      continue;
    }
    char code = s[i + 1];
    TextRun& f = formats.back();
    size_t next = i + 2;
    switch (code) {
      case 'P':
      case 'X':
        paragraphs.emplace_back();
        break;
      case 'N':
        paragraphs.emplace_back();
        paragraphs.back().column = true;
        break;
      case '~':
        run().text += ' ';
        break;
      case '\\':
      case '{':
      case '}':
        run().text += code;
        break;
      case 'L':
      case 'l':
        f.underline = code == 'L';
        break;
      case 'O':
      case 'o':
        f.overline = code == 'O';
        break;
      case 'K':
      case 'k':
        // These take no value, so they must not reach the default case, which would drop the text
        // up to the next ';'.
        break;
      case 'S': {
        // Stacked text up to ';': "a^b", "a/b" and "a#b" read "a/b", on the
        // line as one piece.
        std::string stacked = value(i + 2, next);
        for (char& k : stacked) k = (k == '^' || k == '#') ? '/' : k;
        TextRun piece = f;
        piece.stacked = true;
        piece.text = stacked;
        paragraphs.back().runs.push_back(std::move(piece));
        break;
      }
      case 'M':
        // \M+NXXXX: a multibyte character of another code page.
        next = std::min(s.size(), i + 8);
        run().text += '?';
        break;
      case 'H':
      case 'W': {
        std::string v = value(i + 2, next);
        bool relative = !v.empty() && (v.back() == 'x' || v.back() == 'X');
        char* end = nullptr;
        double x = std::strtod(v.c_str(), &end);
        if (end != v.c_str() && std::isfinite(x) && x > 0 && x < 1000) {
          // After "\H2.5;" the field is -2.5, and a following "\H2x;" makes it -5: a relative
          // factor keeps the sign, so the height still counts as absolute.
          double& field = code == 'H' ? f.height : f.width;
          // An absolute \H is in drawing units: kept negative until the
          // entity's height is known.
          field = relative || code == 'W' ? (relative ? field * x : x) : -x;
        }
        break;
      }
      case 'Q': {
        std::string v = value(i + 2, next);
        double x = std::strtod(v.c_str(), nullptr);
        if (std::isfinite(x)) f.oblique = x;
        break;
      }
      case 'C':
      case 'c': {
        std::string v = value(i + 2, next);
        long x = std::strtol(v.c_str(), nullptr, 10);
        if (code == 'C') {
          // Only 1 to 255 are kept as an index; other values fall back to the entity's colour. The
          // true colour is cleared so that an earlier \c does not outlast this code.
          f.color = x > 0 && x < 256 ? static_cast<int>(x) : -1;
          f.trueColor = -1;
        } else if (x >= 0 && x <= 0xFFFFFF) {
          // \c gives the colour as 0xBBGGRR.
          f.trueColor = static_cast<int>(((x & 0xFF) << 16) | (x & 0xFF00) | ((x >> 16) & 0xFF));
        }
        break;
      }
      case 'f':
      case 'F': {
        // \fFamily|b1|i0|c134|p34; or \Ffile.shx;
        std::string v = value(i + 2, next);
        size_t bar = v.find('|');
        // Without a bar the whole value is the name, as for a \F file, and both flags come out
        // false.
        f.font = v.substr(0, bar);
        f.bold = v.find("|b1") != std::string::npos;
        f.italic = v.find("|i1") != std::string::npos;
        break;
      }
      default:
        // Codes with a value up to ';' (\A1; \pxqc; \T1.2;).
        value(i + 2, next);
        break;
    }
    i = next;
  }
  for (TextParagraph& p : paragraphs) {
    for (TextRun& r : p.runs) r.text = PlainText(r.text);
    // Only empty runs go. A paragraph left without runs remains, so blank lines keep their place.
    std::erase_if(p.runs, [](const TextRun& r) { return r.text.empty(); });
  }
  return paragraphs;
}

std::vector<std::string> PlainMText(std::string_view s) {
  std::vector<std::string> plain;
  for (const TextParagraph& p : ParseMText(s)) {
    plain.emplace_back();
    for (const TextRun& r : p.runs) plain.back() += r.text;
  }
  return plain;
}

std::string Utf8ToGb18030(std::string_view utf8) {
  if (Ascii(utf8)) return std::string(utf8);
  return Convert(utf8, "GB18030", "UTF-8");
}

}  // namespace dxf
