// Fuzzes the SZDD expander with its contract, and the compressor with the round trip, on the same input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "szdd.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView in(data, qsizetype(size));
  {
    QByteArray out;
    bytes::MemorySource src(in);
    bytes::MemorySink sink(out);
    const qint32 r = szdd::Expand(src, sink);
    const bool signature = size >= 8 && std::memcmp(data, "SZDD\x88\xF0\x27\x33", 8) == 0;
    if (!signature) {
      check(r == qint32(size) && out == in);  // a plain file is copied unchanged
    } else if (r >= 0) {
      check(size >= size_t(szdd::kHeaderSize));
      const quint32 length =
          quint32(data[10]) | quint32(data[11]) << 8 | quint32(data[12]) << 16 | quint32(data[13]) << 24;
      check(quint32(r) == length && out.size() == r);  // exactly the announced length
    } else {
      check(r == szdd::Corrupt || r == szdd::TooLong || r == szdd::UnknownMode);
    }
  }
  {
    QByteArray packed, back;
    bytes::MemorySink sink(packed);
    check(szdd::Compress(in, sink, 'x') == packed.size());
    bytes::MemorySource src(packed);
    bytes::MemorySink backSink(back);
    check(szdd::Expand(src, backSink) == qint32(size) && back == in);
  }
  return 0;
}
