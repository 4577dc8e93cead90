// Code page 936 to UTF-8 through the platform's own conversions.
#include <string>
#include <vector>

#include "platform/win/winbase.h"

namespace platform {

std::string Cp936ToUtf8(const char* s) {
  if (s == nullptr || *s == 0) return {};
  // A length of -1 converts up to and including the terminator, so the measured size counts it and
  // the second call fills the buffer exactly.
  const int wide = MultiByteToWideChar(936, 0, s, -1, nullptr, 0);
  if (wide <= 0) return {};
  std::vector<wchar_t> units(static_cast<std::size_t>(wide));
  MultiByteToWideChar(936, 0, s, -1, units.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, units.data(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units.data(), -1, out.data(), bytes, nullptr, nullptr);
  // Drops the terminator that the byte count includes: "A" measures 2 bytes and leaves a string of
  // length 1.
  out.resize(static_cast<std::size_t>(bytes) - 1);
  return out;
}

}  // namespace platform
