// Little-endian item writer for hand-made scene-file sections.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace vorerar::testing {

// Builds a byte buffer through chained appends; the type of Put's argument alone sets an item's
// width, so a two-byte field needs a two-byte argument.
struct ByteWriter {
  std::vector<unsigned char> out;
  template <typename T>
  ByteWriter& Put(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
    return *this;
  }
  ByteWriter& Zeros(std::size_t n) {
    out.insert(out.end(), n, 0);
    return *this;
  }
};

}  // namespace vorerar::testing
