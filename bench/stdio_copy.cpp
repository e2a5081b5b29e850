// The baseline of the szdd tool's memory figure: a C++ program, built and linked as the tool is, that copies
// IN to OUT with stdio. stdio_copy IN OUT; exit code 0 when every byte was copied.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string in = argv[1], out = argv[2];
  FILE* src = std::fopen(in.c_str(), "rb");
  FILE* dst = std::fopen(out.c_str(), "wb");
  if (!src || !dst) return 1;
  char buf[BUFSIZ];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, src)) > 0;)
    if (std::fwrite(buf, 1, n, dst) != n) return 1;
  const bool ok = !std::ferror(src) && std::fclose(src) == 0 && std::fclose(dst) == 0;
  return ok ? 0 : 1;
}
