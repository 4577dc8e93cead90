// Inputs for the fuzz tests: those kept in a folder of tests/fuzz (seeds or
// regressions), in name order, and their bytes; bytes put together by hand;
// a good input damaged at random.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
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

// Appends the bytes of v as they lie in memory (little-endian).
template <typename T>
void Put(std::vector<std::uint8_t>& b, T v) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  b.insert(b.end(), raw, raw + sizeof(T));
}

// Runs `exercise` on `rounds` copies of `good`, each with a random first
// byte (an exercise's header of version and window), one to six other
// bytes changed and cut at a random length.
template <typename Exercise>
void ExerciseMutations(const std::vector<std::uint8_t>& good, unsigned seed, int rounds,
                       Exercise exercise) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> bytes = good;
    bytes[0] = static_cast<std::uint8_t>(random());
    int flips = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < flips; ++i) {
      std::size_t at = 1 + random() % (bytes.size() - 1);
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    bytes.resize(1 + random() % bytes.size());
    exercise(bytes.data(), bytes.size());
  }
}

}  // namespace vorerar::fuzzing
