// atomicfile_writer TARGET NAMED: replaces TARGET with version 1, 2, ... until it is killed, through a named
// temporary file when NAMED is 1. Writes one byte to standard output when it starts.
#include <unistd.h>

#include <cstdio>

#include "atomicfile.h"
#include "atomicfile_versions.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string target = argv[1];
  atomicfile::Options options;
  options.namedTemporary = argv[2][0] == '1';
  if (write(STDOUT_FILENO, "r", 1) != 1) return 1;
  for (int k = 1;; ++k) {
    const atomicfile::Result r = atomicfile::Replace(target, atomicfile_test::Version(k), options);
    if (!r.ok()) {
      std::fprintf(stderr, "atomicfile_writer: %s\n", r.message.c_str());
      return 1;
    }
  }
}
