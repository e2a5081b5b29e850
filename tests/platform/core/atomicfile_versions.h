#pragma once
// The contents that the killed writer (atomicfile_writer.cpp) writes one after another: version k is a
// header line naming k and 8 to 64 KiB of one letter, so a torn or mixed file matches no version.
#include <string>

namespace atomicfile_test {

inline std::string Version(int k) {
  return "version " + std::to_string(k) + "\n" + std::string(8192 * (1 + k % 8), char('a' + k % 26));
}

// k when bytes are exactly version k, else -1.
inline int VersionOf(const std::string& bytes) {
  const size_t nl = bytes.find('\n');
  if (!bytes.starts_with("version ") || nl == std::string::npos || nl == 8) return -1;
  int k = 0;
  for (size_t i = 8; i < nl; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9' || k > 100000000) return -1;
    k = k * 10 + (bytes[i] - '0');
  }
  return bytes == Version(k) ? k : -1;
}

}  // namespace atomicfile_test
