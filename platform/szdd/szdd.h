#pragma once
// The SZDD container of the LZ expansion library ("Tocsin.ex_" and the like): a 14-byte header, "SZDD" 88 F0
// 27 33, the mode 'A', the last character of the expanded file's name (0 when not known) and the expanded
// length as 32-bit little-endian, followed by an LZSS stream (lzss.h).
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <optional>

#include "bytes.h"

namespace szdd {

// The closed set of errors, with the values of the LZ expansion library.
enum Error : qint32 {
  BadSource = -1,  // the source is not open for reading
  BadTarget = -2,  // the target is not open for writing
  Corrupt = -3,  // the source failed, its header is cut short, or its stream ends before the announced length
  WriteFailed = -4,  // the target refused bytes (a full disk)
  TooLong = -7,      // the announced length, or a plain file, is above 2,147,483,647 bytes
  UnknownMode = -8,  // an SZDD header with a mode other than 'A'
};

// One line for an error code, for messages.
QString ErrorText(qint32 code);

constexpr int kHeaderSize = 14;

// Expands an SZDD stream from src to sink, or copies src unchanged when it does not start with the 8-byte
// SZDD signature. Returns the number of bytes written (exactly the announced length for an SZDD stream; what
// follows the stream is ignored), or a negative Error. Never allocates by the announced length.
qint32 Expand(bytes::Source& src, bytes::Sink& sink);

// Writes the SZDD file for the next length bytes of src: header (with lastChar) and stream. Returns the
// number of bytes written, or TooLong for a length above 2,147,483,647 bytes, Corrupt when src fails or ends
// before length bytes, or WriteFailed. Memory use is fixed, whatever the length.
qint64 Compress(bytes::Source& src, quint64 length, bytes::Sink& sink, char lastChar = 0);

// The same for a block of memory.
qint64 Compress(QByteArrayView data, bytes::Sink& sink, char lastChar = 0);

// The length a file expands to: the announced length of an SZDD file, the size of any other file; nullopt
// when the file cannot be read or its SZDD header is cut short.
std::optional<qint64> ExpandedLength(const QString& path);

// The byte the header keeps for an expanded file name: its last character when that is printable ASCII, else
// 0.
char LastCharOf(const QString& expandedName);

}  // namespace szdd

// LZCopy of the LZ expansion library: from an open source to an open target, starting at their current
// positions; the number of bytes written, or a negative szdd::Error. A file without the SZDD header is copied
// unchanged.
qint32 LZCopy(QIODevice& source, QIODevice& target);
