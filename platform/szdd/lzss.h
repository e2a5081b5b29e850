#pragma once
// LZSS as the SZDD format uses it: a 4096-byte window that starts filled with spaces, the first output byte
// at window position 4080; a control byte before every eight items, read from bit 0 up, a set bit a literal
// byte, a clear bit a two-byte reference b0 b1 to window position b0 | (b1 & 0xF0) << 4 of length (b1 & 0x0F)
// + 3.
#include <cstdint>

#include "bytes.h"

namespace lzss {

enum class Status {
  Ok,
  Truncated,   // the source ended before length bytes were produced (expand) or read (compress)
  ReadError,   // the source failed
  WriteError,  // the sink failed
};

// Expands from src until exactly length bytes have gone to sink; what the source holds after the item that
// reaches length is ignored. Memory use is fixed, whatever length says.
Status Expand(bytes::Source& src, bytes::Sink& sink, uint64_t length);

// Compresses the next length bytes of src to sink: a stream that Expand() turns back into them. Reads src in
// blocks and never looks back more than the window: memory use is fixed, whatever length says. Truncated when
// src ends before length bytes; what follows them is not read.
Status Compress(bytes::Source& src, uint64_t length, bytes::Sink& sink);

}  // namespace lzss
