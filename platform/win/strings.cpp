// Win32 string helpers and code page conversion through glibc iconv.
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/winbase.h"

// Compares byte strings and converts text between code pages and UTF-16 or UTF-8. The comparisons
// treat a null pointer as an empty string. Both Win32 conversions pick an encoding name with
// IconvName, run Convert into a temporary string, and copy the result out only when the whole of
// it fits. Convert opens and closes its own iconv descriptor on each call, so calls share no
// conversion state.
int lstrlenA(LPCSTR s) { return s == nullptr ? 0 : static_cast<int>(std::strlen(s)); }

// strcmp promises only a sign, so the result is narrowed to -1, 0 or 1. The order is by byte
// value, not by language.
int lstrcmpA(LPCSTR a, LPCSTR b) {
  int r = std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  // Read as unsigned char because tolower is undefined for negative values, which bytes from 0x80
  // up would give as plain char.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  for (;; ++p, ++q) {
    int x = std::tolower(*p), y = std::tolower(*q);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

namespace {

const char* IconvName(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case 936:
      return "CP936";
    case kCodePageGb18030:
      return "GB18030";
    case CP_UTF8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

// Converts `in` bytes between two iconv encodings; on a malformed input byte
// it writes `bad` (already in the output encoding) and goes on.
bool Convert(const char* from, const char* to, const char* in, std::size_t inLen,
             const std::string& bad, std::string* out) {
  // iconv_open takes the target encoding first, the reverse of this function's parameter order.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char buf[1024];
  char* src = const_cast<char*>(in);
  std::size_t left = inLen;
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      // The output buffer was full: iconv has already moved src and left forward, so the next
      // round goes on from there with an empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a truncated sequence): skip one byte.
      out->append(bad);
      // Skipping a byte guarantees progress, so the loop ends. From UTF-8, the bytes 41 FF 42 give
      // A, the replacement, then B.
      ++src;
      --left;
    }
  }
  char* dst = buf;
  std::size_t room = sizeof buf;
  // A null input makes iconv write whatever is needed to return to its initial state.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out->append(buf, static_cast<std::size_t>(dst - buf));
  iconv_close(cd);
  return true;
}

// Bytes of the GB18030 character at s[i]: four for a lead byte, digit, lead
// byte, digit; two for a lead byte and a trail byte; one for the rest.
std::size_t Gb18030Length(const unsigned char* s, std::size_t i, std::size_t n) {
  const auto lead = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
  const auto digit = [](unsigned char c) { return c >= 0x30 && c <= 0x39; };
  if (!lead(s[i]) || i + 1 >= n) return 1;
  if (digit(s[i + 1])) return i + 3 < n && lead(s[i + 2]) && digit(s[i + 3]) ? 4 : 1;
  return 2;
}

// GB18030 to UTF-16LE. A byte 0x80 on its own is the euro sign, as code page
// 936 reads it (GB18030 has no single byte there), so that every code page
// 936 string reads as before.
bool Gb18030ToUtf16(const char* in, std::size_t n, const std::string& bad, std::string* out) {
  out->clear();
  const auto* b = reinterpret_cast<const unsigned char*>(in);
  std::size_t start = 0, i = 0;
  std::string part;
  while (i <= n) {
    if (i == n || b[i] == 0x80) {
      if (i > start) {
        if (!Convert("GB18030", "UTF-16LE", in + start, i - start, bad, &part)) return false;
        out->append(part);
      }
      if (i == n) break;
      out->append("\xAC\x20", 2);  // U+20AC in UTF-16LE
      start = ++i;
      continue;
    }
    i += Gb18030Length(b, i, n);
  }
  return true;
}

}  // namespace

BOOL IsValidCodePage(UINT codePage) { return IconvName(codePage) != nullptr ? TRUE : FALSE; }

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar) {
  const char* name = IconvName(codePage);
  if (name == nullptr || src == nullptr || cchWideChar < 0) return 0;
  std::size_t len = cbMultiByte < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbMultiByte);
  std::string utf16;
  static const std::string kBad("\x3f\x00", 2);  // '?' in UTF-16LE
  const bool ok = codePage == kCodePageGb18030 ? Gb18030ToUtf16(src, len, kBad, &utf16)
                                               : Convert(name, "UTF-16LE", src, len, kBad, &utf16);
  if (!ok) return 0;
  int n = static_cast<int>(utf16.size() / 2);
  if (cchWideChar == 0) return n;
  if (dst == nullptr || n > cchWideChar) return 0;
  std::memcpy(dst, utf16.data(), static_cast<std::size_t>(n) * 2);
  return n;
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR defaultChar, BOOL* usedDefault) {
  const char* name = IconvName(codePage);
  if (name == nullptr || src == nullptr || cbMultiByte < 0) return 0;
  std::size_t len = 0;
  if (cchWideChar < 0) {
    while (src[len] != 0) ++len;
    ++len;
  } else {
    len = static_cast<std::size_t>(cchWideChar);
  }
  std::string out;
  std::string bad = defaultChar != nullptr ? std::string(defaultChar) : std::string("?");
  if (!Convert("UTF-16LE", name, reinterpret_cast<const char*>(src), len * 2, bad, &out)) return 0;
  if (usedDefault != nullptr) *usedDefault = FALSE;
  int n = static_cast<int>(out.size());
  if (cbMultiByte == 0) return n;
  // Nothing is written when the buffer is too small; the caller gets 0 instead of cut text.
  if (dst == nullptr || n > cbMultiByte) return 0;
  std::memcpy(dst, out.data(), out.size());
  return n;
}

namespace platform {

std::string Cp936ToUtf8(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  std::string utf16;
  if (!Gb18030ToUtf16(s, std::strlen(s), std::string("\x3f\x00", 2), &utf16) ||
      !Convert("UTF-16LE", "UTF-8", utf16.data(), utf16.size(), "?", &out)) {
    return s;
  }
  return out;
}

std::size_t TextCharBytes(const char* s, std::size_t i, std::size_t n) {
  return Gb18030Length(reinterpret_cast<const unsigned char*>(s), i, n);
}

}  // namespace platform
