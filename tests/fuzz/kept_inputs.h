// The inputs kept in a folder of tests/fuzz (seeds or regressions), in name
// order, and their bytes.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorerar::fuzzing {

inline std::vector<std::string> KeptInputs(const std::string& folder) {
  std::vector<std::string> files;
  std::string dir = std::string(VORERAR_SOURCE_DIR) + "/tests/fuzz/" + folder;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<std::uint8_t> ReadInput(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

}  // namespace vorerar::fuzzing
