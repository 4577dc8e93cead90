// A new, empty folder of the test's own under the system's temporary folder,
// on Linux and on Windows.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

namespace vorerar::testing {

// Empty when no folder could be made.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  for (unsigned n = 0; n < 10000; ++n) {
    const std::filesystem::path p =
        base / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
    if (std::filesystem::create_directory(p, error)) return p;
  }
  return {};
#else
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
#endif
}

}  // namespace vorerar::testing
