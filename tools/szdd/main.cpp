// szdd: makes and reads the SZDD files of the installation media.
//   szdd compress [--name NAME] IN OUT   the header keeps NAME's last character (0 without --name)
//   szdd expand IN OUT                   a file without the SZDD header is copied unchanged
//   szdd --help | --version              on standard output, exit code 0; a wrong command line: exit code 2
// OUT is replaced atomically, so a failure leaves no OUT behind (and an existing OUT as it was); an existing
// device or pipe is written in place. A plain IN is read in blocks, whatever its size. Standard C++ and POSIX
// only: the tool links no Qt.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "bytes.h"
#include "szdd.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr char kName[] = "szdd";

constexpr char kHelp[] =
    "Usage: szdd compress [--name NAME] IN OUT\n"
    "  or:  szdd expand IN OUT\n"
    "Compresses IN to the SZDD file OUT, or expands the SZDD file IN to OUT (a file without the SZDD header\n"
    "is copied unchanged). OUT is replaced only when the whole of it is written.\n"
    "\n"
    "Options:\n"
    "  -n, --name NAME  the expanded file's name, whose last character the header keeps (compress)\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
  return kFailed;
}

// A wrong command line, in the words getopt_long uses for its own.
int usage(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kName, message.c_str(), kName);
  return kUsage;
}

std::string errnoText(int error) {
  return std::strerror(error);
}

// OUT: replaced atomically, or written in place when it is an existing device or pipe (renaming over it would
// replace it with a plain file).
atomicfile::Options outputOptions() {
  atomicfile::Options options;
  options.inPlaceForDevices = true;
  return options;
}

// The codec's sink over the output's writer.
class WriterSink : public bytes::Sink {
 public:
  explicit WriterSink(atomicfile::Writer& writer) : writer_(writer) {}
  bool write(const uint8_t* buf, int64_t n) override { return writer_.write(buf, size_t(n)); }

 private:
  atomicfile::Writer& writer_;
};

// The input, open for reading; closed when it goes out of scope.
class Input {
 public:
  explicit Input(const char* path) : fd_(open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC)), error_(errno) {}
  ~Input() {
    if (fd_ >= 0) close(fd_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_;
  int error_;
};

// The message for a failed write: the writer's cause when it has one.
int writeFailed(const std::string& outPath, const atomicfile::Writer& out, int32_t code) {
  if (!out.result().ok()) return fail("cannot write " + outPath + ": " + out.result().message);
  return fail(outPath + ": " + szdd::ErrorText(code));
}

int compress(const std::string& inPath, const std::string& outPath, const std::string& name) {
  Input in(inPath.c_str());
  if (in.fd() < 0) return fail("cannot open " + inPath + ": " + errnoText(in.error()));
  struct stat st;
  if (fstat(in.fd(), &st) != 0) return fail("cannot read " + inPath + ": " + errnoText(errno));
  if (S_ISDIR(st.st_mode)) return fail("cannot read " + inPath + ": " + errnoText(EISDIR));
  // The header needs the length first: a plain file is streamed, anything else (a pipe) is read whole.
  const bool plain = S_ISREG(st.st_mode);
  std::string whole;
  if (!plain) {
    std::vector<char> block(1 << 16);
    for (;;) {
      const ssize_t n = read(in.fd(), block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail("cannot read " + inPath + ": " + errnoText(errno));
      if (n == 0) break;
      whole.append(block.data(), size_t(n));
      if (whole.size() > uint64_t(std::numeric_limits<int32_t>::max()))
        return fail(inPath + ": " + szdd::ErrorText(szdd::TooLong));
    }
  }
  const uint64_t length = plain ? uint64_t(st.st_size) : whole.size();
  if (length > uint64_t(std::numeric_limits<int32_t>::max()))
    return fail(inPath + ": " + szdd::ErrorText(szdd::TooLong));
  atomicfile::Writer out(outPath, outputOptions());
  if (const auto opened = out.open(); !opened.ok())
    return fail("cannot create " + outPath + ": " + opened.message);
  WriterSink sink(out);
  bytes::FdSource fileSource(in.fd());
  bytes::MemorySource memorySource(whole);
  bytes::Source& src = plain ? static_cast<bytes::Source&>(fileSource) : memorySource;
  errno = 0;
  const int64_t r = szdd::Compress(src, length, sink, szdd::LastCharOf(name));
  if (r == szdd::Corrupt)  // the file failed or shrank while it was read
    return fail("cannot read " + inPath + ": " +
                (errno ? errnoText(errno) : std::string("the file changed")));
  if (r < 0) return writeFailed(outPath, out, int32_t(r));
  if (const auto done = out.commit(); !done.ok())
    return fail("cannot write " + outPath + ": " + done.message);
  return 0;
}

int expand(const std::string& inPath, const std::string& outPath) {
  Input in(inPath.c_str());
  if (in.fd() < 0) return fail("cannot open " + inPath + ": " + errnoText(in.error()));
  atomicfile::Writer out(outPath, outputOptions());
  if (const auto opened = out.open(); !opened.ok())
    return fail("cannot create " + outPath + ": " + opened.message);
  bytes::FdSource src(in.fd());
  WriterSink sink(out);
  const int32_t r = szdd::Expand(src, sink);
  if (r == szdd::WriteFailed) return writeFailed(outPath, out, r);
  if (r < 0) return fail(inPath + ": " + szdd::ErrorText(r));
  if (const auto done = out.commit(); !done.ok())
    return fail("cannot write " + outPath + ": " + done.message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // getopt_long names the program by argv[0] in its messages: the tool's name, however it was started.
  std::vector<char*> args(argv, argv + argc);
  char name[] = "szdd";
  if (args.empty()) args.push_back(name);
  args[0] = name;
  args.push_back(nullptr);
  const option options[] = {{"name", required_argument, nullptr, 'n'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, 'V'},
                            {nullptr, 0, nullptr, 0}};
  const char* givenName = nullptr;
  for (int c; (c = getopt_long(int(args.size()) - 1, args.data(), "n:h", options, nullptr)) != -1;) {
    switch (c) {
      case 'n':
        givenName = optarg;
        break;
      case 'h':
        std::fputs(kHelp, stdout);
        return 0;
      case 'V':
        std::fputs("szdd " TOCSIN_VERSION "\n" TOCSIN_COPYRIGHT "\n" TOCSIN_LICENSE "\n", stdout);
        return 0;
      default:  // getopt_long has said what is wrong
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kName);
        return kUsage;
    }
  }
  const std::vector<std::string> operands(args.begin() + optind, args.end() - 1);
  if (operands.empty()) return usage("missing operand");
  const std::string& command = operands[0];
  if (command != "compress" && command != "expand") return usage("unknown command '" + command + "'");
  if (givenName && command != "compress") return usage("option '--name' is for compress only");
  if (operands.size() < 3) return usage("missing operand after '" + operands.back() + "'");
  if (operands.size() > 3) return usage("extra operand '" + operands[3] + "'");
  if (command == "compress") return compress(operands[1], operands[2], givenName ? givenName : "");
  return expand(operands[1], operands[2]);
}
