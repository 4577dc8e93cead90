/*
 * Turns DXF strings into plain UTF-8 by scanning each from left to right and replacing or dropping
 * its codes. PlainMText strips the MTEXT codes and splits the lines, then passes every line
 * through PlainText for the %% codes. Both decode \U+ escapes through UnicodeEscape and
 * AppendUtf8. Code page changes go through Convert, an iconv loop that ToUtf8 and Utf8ToCp936
 * reach only for text with a byte above 0x7F.
 */
#include "tools/dxf/text.h"

#include <iconv.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace dxf {

namespace {

// Picks the sequence length from the size of c: 0xB0, the degree sign, takes two bytes, C2 B0, and
// 0x2300 takes three, E2 8C 80. Values from 0x110000 up append nothing.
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
    if (end == hex.c_str() + 4) {
      AppendUtf8(out, static_cast<std::uint32_t>(c));
      return 7;
    }
  }
  return 0;
}

bool Ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Returns an empty string when iconv has no such converter; ToUtf8 relies on that to choose its
// fallback.
std::string Convert(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Sized up front, four bytes out for each byte in, since the loop never grows the buffer.
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = out.data();
  size_t room = out.size();
  while (left > 0) {
    // iconv moves src, left, dst and room itself, so after an error they stand at the offending
    // input; the code below writes one '?', steps past it and lets the loop resume.
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
      if (room < 2) break;
      // A character the target cannot hold, or a broken sequence.
      *dst++ = '?';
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
  if (Ascii(bytes)) return std::string(bytes);
  std::string from = "CP1252";
  // "ANSI_1252" becomes "CP1252"; a name without the prefix, or an empty one, leaves CP1252 in
  // force.
  if (codepage.substr(0, 5) == "ANSI_" || codepage.substr(0, 5) == "ansi_") {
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
        AppendUtf8(out, 0x2300);
      } else if (c == '%') {
        out += '%';
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        // At most three digits are taken: %%176 gives character 176, the degree sign, and %%1234
        // gives character 123 followed by a plain 4.
        size_t j = i + 2;
        unsigned code = 0;
        while (j < s.size() && j < i + 5 && std::isdigit(static_cast<unsigned char>(s[j]))) {
          code = code * 10 + static_cast<unsigned>(s[j] - '0');
          ++j;
        }
        AppendUtf8(out, code);
        i = j;
        continue;
      } else if (c != 'u' && c != 'o' && c != 'k') {
        // An unknown code such as %%z stays in the text as written, while %%u, %%o and %%k vanish.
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

std::vector<std::string> PlainMText(std::string_view s) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    // Braces only group formatting, which is dropped anyway, so no nesting is tracked. Escaped
    // braces are met at their backslash first and kept by the switch below.
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    if (c == '^' && i + 1 < s.size()) {
      // Caret codes: ^I tab, ^J line feed, "^ " a caret.
      char n = s[i + 1];
      if (n == 'J') {
        lines.emplace_back();
      } else if (n == 'I') {
        lines.back() += ' ';
      } else {
        lines.back() += '^';
      }
      i += 2;
      continue;
    }
    if (c != '\\' || i + 1 >= s.size()) {
      lines.back() += c;
      ++i;
      continue;
    }
    // Has to come before the switch, whose default case would take \U for a formatting code and
    // swallow the text up to the next ';'.
    if (size_t n = UnicodeEscape(s, i, lines.back())) {
      i += n;
      continue;
    }
    char code = s[i + 1];
    switch (code) {
      case 'P':
      case 'X':
      case 'N':
        lines.emplace_back();
        i += 2;
        break;
      case '~':
        lines.back() += ' ';
        i += 2;
        break;
      case '\\':
      case '{':
      case '}':
        lines.back() += code;
        i += 2;
        break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        i += 2;
        break;
      case 'S': {
        // Stacked text up to ';': "a^b", "a/b" and "a#b" read "a/b".
        size_t end = s.find(';', i + 2);
        if (end == std::string_view::npos) end = s.size();
        for (size_t j = i + 2; j < end; ++j) {
          char k = s[j];
          lines.back() += (k == '^' || k == '#') ? '/' : k;
        }
        i = end + 1;
        break;
      }
      case 'M':
        // \M+NXXXX: a multibyte character of another code page.
        i = std::min(s.size(), i + 8);
        lines.back() += '?';
        break;
      default: {
        // Codes with a value up to ';' (\A1; \H2.5x; \C3; \fArial|b0;
        // \pxqc; \T1.2; \Q15; \W0.8;).
        size_t end = s.find(';', i + 2);
        // In \H2.5x;Text the ';' is at index 6, so reading resumes at 7 with the T. Without a ';'
        // the rest of the string is dropped.
        i = end == std::string_view::npos ? s.size() : end + 1;
        break;
      }
    }
  }
  std::vector<std::string> plain;
  plain.reserve(lines.size());
  for (const std::string& l : lines) plain.push_back(PlainText(l));
  return plain;
}

std::string Utf8ToCp936(std::string_view utf8) {
  if (Ascii(utf8)) return std::string(utf8);
  return Convert(utf8, "CP936", "UTF-8");
}

}  // namespace dxf
