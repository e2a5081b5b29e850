#pragma once
// Byte sources and sinks over file descriptors and over memory: the I/O layer under the SZDD codec, so that
// files, tests and the fuzzer drive the same code. Standard C++ and POSIX only; qt/lzcopy.h adds Qt devices.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace bytes {

class Source {
 public:
  virtual ~Source() = default;
  // Reads up to max bytes into buf: the count read, 0 at the end of the data, -1 on a read error.
  virtual int64_t read(uint8_t* buf, int64_t max) = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all n bytes of buf; false on a write error.
  virtual bool write(const uint8_t* buf, int64_t n) = 0;
  // Pushes out what is buffered below this sink (a file's buffer); false when that fails.
  virtual bool finish() { return true; }
};

// Reads until n bytes are in buf or the source ends: the count read (less than n only at the end), or -1.
int64_t ReadFull(Source& src, uint8_t* buf, int64_t n);

// A block of memory that outlives the view: from a pointer and a size, or any container of bytes.
struct View {
  const uint8_t* data = nullptr;
  size_t size = 0;
  View() = default;
  View(const void* d, size_t n) : data(static_cast<const uint8_t*>(d)), size(n) {}
  template <class Bytes>
  requires requires(const Bytes& b) {
    { b.data() } -> std::convertible_to<const char*>;
    b.size();
  }
  View(const Bytes& b) : data(reinterpret_cast<const uint8_t*>(b.data())), size(size_t(b.size())) {}
};

// Reads an open file descriptor from its current position; errno tells why a read failed.
class FdSource : public Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  int64_t read(uint8_t* buf, int64_t max) override;

 private:
  int fd_;
};

// Reads a block of memory that outlives the source.
class MemorySource : public Source {
 public:
  explicit MemorySource(View data) : data_(data) {}
  int64_t read(uint8_t* buf, int64_t max) override;

 private:
  View data_;
  size_t pos_ = 0;
};

// Appends to a container of bytes (std::string, QByteArray: anything with append(const char*, n)); refuses
// to grow it past limit bytes (a write error), so tests can fake a full disk.
template <class Bytes>
class MemorySink : public Sink {
 public:
  explicit MemorySink(Bytes& out, size_t limit = std::numeric_limits<size_t>::max())
      : out_(out), limit_(limit) {}
  bool write(const uint8_t* buf, int64_t n) override {
    if (size_t(n) > limit_ - size_t(out_.size())) return false;
    out_.append(reinterpret_cast<const char*>(buf), decltype(out_.size())(n));
    return true;
  }

 private:
  Bytes& out_;
  size_t limit_;
};

}  // namespace bytes
