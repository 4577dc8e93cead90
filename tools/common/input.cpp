/*
 * Loads a whole input into memory and decides whether it is a DXF drawing. ReadInput checks what
 * kind of file the path names before opening it, then gathers the bytes in one loop that serves
 * files, pipes and standard input alike. Only when everything is read does it set the drawing
 * flag, from the name first and otherwise from the first lines of the bytes. Failures come back as
 * false with a message, and the input may then hold part of the data.
 */
#include "tools/common/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
// Files and standard input are read as bytes, their line ends untranslated.
constexpr int kReadFlags = O_RDONLY | O_BINARY;
#ifndef S_ISSOCK
#define S_ISSOCK(mode) 0
#endif
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
#endif

namespace tools {

namespace {

constexpr std::uint64_t kLargest = 0xFFFFFFFFull;  // a scene file's 32-bit length

// The next line of `text` from `at`, without its line end and the blanks
// around it.
std::string_view Line(std::string_view text, std::size_t& at) {
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(at, end - at);
  // The position goes past the newline, or stays at the end of the text when there is none, which
  // is how the caller's loop knows to stop.
  at = end < text.size() ? end + 1 : end;
  // Trimming also drops the '\r' of a CRLF line. The cast matters because isspace is undefined for
  // negative values, which bytes from 0x80 up can be as plain char.
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) {
    line.remove_prefix(1);
  }
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

bool LooksLikeDxf(std::string_view head) {
  if (head.substr(0, 18) == "AutoCAD Binary DXF") return true;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  std::size_t at = 0;
  std::string_view code = Line(head, at);
  while (code.empty() && at < head.size()) code = Line(head, at);
  if (code == "999") return true;
  // The second Line() call runs only after a "0", and reads the line that follows it.
  return code == "0" && Line(head, at) == "SECTION";
}

bool HasDxfName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dxf";
}

bool ReadInput(const std::string& path, Input& input, std::string& error) {
  input = Input{};
  input.name = path;
  const std::string name = DisplayName(path);
  int fd = STDIN_FILENO;
#ifdef _WIN32
  if (path == "-") _setmode(STDIN_FILENO, O_BINARY);
#endif
  if (path != "-") {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      error = path + " cannot be opened: " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      error = path + " is a folder, not a file";
      return false;
    }
    // Pipes (/dev/stdin, a process substitution) are read; devices are not.
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
      error = path + " is not a regular file";
      return false;
    }
    // A regular file's bytes in one block (a pipe's grow as they come).
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < kLargest) {
      input.bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    fd = open(path.c_str(), kReadFlags);
    if (fd < 0) {
      error = path + " cannot be opened: " + std::strerror(errno);
      return false;
    }
  }
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal can interrupt a read before data arrives; that is no failure, so the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = name + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    // Tested before appending, so the stored bytes always stay below kLargest, also for pipes,
    // whose length stat cannot tell.
    if (input.bytes.size() + static_cast<std::size_t>(n) >= kLargest) {
      error = name + " is 4 GiB or longer, more than a scene file can be";
      ok = false;
      break;
    }
    input.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (fd != STDIN_FILENO) close(fd);
  if (!ok) return false;
  if (input.bytes.empty()) {
    error = name + " is empty";
    return false;
  }
  input.drawing = HasDxfName(path) || LooksLikeDxf(input.bytes);
  return true;
}

}  // namespace tools
