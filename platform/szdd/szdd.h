#pragma once
// The SZDD container of the LZ expansion library ("Tocsin.ex_" and the like): a 14-byte header, "SZDD" 88 F0
// 27 33, the mode 'A', the last character of the expanded file's name (0 when not known) and the expanded
// length as 32-bit little-endian, followed by an LZSS stream (lzss.h). Standard C++ and POSIX only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"

namespace szdd {

// The closed set of errors, with the values of the LZ expansion library.
enum Error : int32_t {
  BadSource = -1,  // the source is not open for reading
  BadTarget = -2,  // the target is not open for writing
  Corrupt = -3,  // the source failed, its header is cut short, or its stream ends before the announced length
  WriteFailed = -4,  // the target refused bytes (a full disk)
  TooLong = -7,      // the announced length, or a plain file, is above 2,147,483,647 bytes
  UnknownMode = -8,  // an SZDD header with a mode other than 'A'
};

// One line for an error code, for messages.
std::string ErrorText(int32_t code);

constexpr int kHeaderSize = 14;

// Expands an SZDD stream from src to sink, or copies src unchanged when it does not start with the 8-byte
// SZDD signature. Returns the number of bytes written (exactly the announced length for an SZDD stream; what
// follows the stream is ignored), or a negative Error. Never allocates by the announced length.
int32_t Expand(bytes::Source& src, bytes::Sink& sink);

// Writes the SZDD file for the next length bytes of src: header (with lastChar) and stream. Returns the
// number of bytes written, or TooLong for a length above 2,147,483,647 bytes, Corrupt when src fails or ends
// before length bytes, or WriteFailed. Memory use is fixed, whatever the length.
int64_t Compress(bytes::Source& src, uint64_t length, bytes::Sink& sink, char lastChar = 0);

// The same for a block of memory.
int64_t Compress(bytes::View data, bytes::Sink& sink, char lastChar = 0);

// The length a file expands to: the announced length of an SZDD file, the size of any other file; nullopt
// when the file cannot be read or its SZDD header is cut short.
std::optional<int64_t> ExpandedLength(const std::string& path);

// The byte the header keeps for an expanded file name (UTF-8): its last character when that is printable
// ASCII, else 0.
char LastCharOf(std::string_view expandedName);

}  // namespace szdd
