// Part of every Windows test program: the library's message boxes are
// written to standard error, as the Linux default does, instead of waiting
// in a modal dialog that no one closes. A test may set its own handler.
#include <cstdio>

#include "platform/win/winhost.h"

namespace {

void ToStandardError(void* /*user*/, const char* text, const char* /*caption*/) {
  std::fprintf(stderr, "%s\n", text);
}

const bool installed = [] {
  zimHostSetMessageHandler(ToStandardError, nullptr);
  return true;
}();

}  // namespace
