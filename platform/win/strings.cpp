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

// Null means an unsupported code page, which both callers turn into a result of 0.
const char* IconvName(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case 936:
      return "CP936";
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

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar) {
  const char* name = IconvName(codePage);
  if (name == nullptr || src == nullptr || cchWideChar < 0) return 0;
  // A negative count includes the terminating zero, so "A" gives 2 units. With an explicit count
  // no zero is added.
  std::size_t len = cbMultiByte < 0 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbMultiByte);
  std::string utf16;
  // The length 2 is given because the constructor would otherwise stop at the zero byte.
  static const std::string kBad("\x3f\x00", 2);  // '?' in UTF-16LE
  // Naming the byte order keeps iconv from putting a byte order mark in front.
  if (!Convert(name, "UTF-16LE", src, len, kBad, &utf16)) return 0;
  // Counts UTF-16 units, so a character outside the basic plane counts as 2.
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
  // If iconv has no such converter, the bytes are returned unconverted.
  if (!Convert("CP936", "UTF-8", s, std::strlen(s), "?", &out)) return s;
  return out;
}

}  // namespace platform
