// Fuzzes the SZDD expander with its contract, and the compressor with the round trip, on the same input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bytes.h"
#include "szdd.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  {
    std::string out;
    bytes::MemorySource src(in);
    bytes::MemorySink sink(out);
    const int32_t r = szdd::Expand(src, sink);
    const bool signature = size >= 8 && std::memcmp(data, "SZDD\x88\xF0\x27\x33", 8) == 0;
    if (!signature) {
      check(r == int32_t(size) && out == in);  // a plain file is copied unchanged
    } else if (r >= 0) {
      check(size >= size_t(szdd::kHeaderSize));
      const uint32_t length =
          uint32_t(data[10]) | uint32_t(data[11]) << 8 | uint32_t(data[12]) << 16 | uint32_t(data[13]) << 24;
      check(uint32_t(r) == length && out.size() == size_t(r));  // exactly the announced length
    } else {
      check(r == szdd::Corrupt || r == szdd::TooLong || r == szdd::UnknownMode);
    }
  }
  {
    std::string packed, back;
    bytes::MemorySink sink(packed);
    check(szdd::Compress(in, sink, 'x') == int64_t(packed.size()));
    bytes::MemorySource src(packed);
    bytes::MemorySink backSink(back);
    check(szdd::Expand(src, backSink) == int32_t(size) && back == in);
  }
  return 0;
}
