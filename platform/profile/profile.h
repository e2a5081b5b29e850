#pragma once
// Profile (INI) files, read and written as the Windows profile functions do.
//
// Reading: sections and keys are matched without regard to case; names and values are trimmed of blanks
// (spaces and tabs); a value enclosed in matching single or double quotes loses them; the first of duplicate
// sections and the first of duplicate keys win; a line whose first non-blank character is ';' is a comment;
// keys before the first section belong to none. Each value is decoded on its own: UTF-8 when it is valid
// UTF-8, otherwise Windows-1252. Only the file's first bytes can be a byte order mark: a name or value that
// begins with U+FEFF keeps it. Only a regular file is read (opened without blocking); anything else at the
// path reads as no file. Reading never creates anything.
//
// Writing: the key's value is replaced where it stands, or the key is added after the last non-blank line
// of its section; a missing section is added at the end of the file, a missing file is created (its
// directory is not). Every other byte of the file is kept; the file is read once to find the places and once
// more to copy it, through a window (ReadOptions), so neither reading nor writing holds the whole file. The
// file is replaced atomically (atomicfile.h), so a crash or a full disk never leaves a torn file. The file
// keeps its mode; a read-only file is refused.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "atomicfile_qt.h"

namespace profile {

// How a text is read: through a window of this many bytes (at least 16). A line longer than the window is
// classified piece by piece and is held whole only for a value that a reader returns; the file's unchanged
// bytes are copied through the same window when it is written. The scan for the lines that matter uses the
// fastest vector instructions the machine has; tests choose the others (a scan the machine lacks falls back
// to the plain one).
struct ReadOptions {
  enum class Scan { Fastest, Avx2, Plain };
  qsizetype window = 64 * 1024;
  Scan scan = Scan::Fastest;
};

// The value of key in section of file, or deflt when the file, the section or the key is missing.
QString ReadProfileString(const QString& file, const QString& section, const QString& key,
                          const QString& deflt);

// The value read as an integer (profile::ParseInt), or deflt when it is missing or not a 32-bit whole number.
qint32 ReadProfileInt(const QString& file, const QString& section, const QString& key, qint32 deflt);

// Sets key in section to value. True when the file now holds it; false when the write was refused
// (no directory, no permission, read-only file, disk full, or a name or value that cannot be stored on
// one line), and the old file is then exactly as it was.
bool WriteProfileString(const QString& file, const QString& section, const QString& key,
                        const QString& value);

// The raw values (quotes removed, not decoded) of keys in section of file, in the order of keys; nullopt for
// each key that is missing, and for all when the file cannot be read. The reading rules above; the file is
// opened and read once for all the keys, up to the end of the section.
std::vector<std::optional<QByteArray>> ReadProfileValues(const QString& file, const QString& section,
                                                         const QStringList& keys,
                                                         const ReadOptions& options = {});

// Sets several keys of section in one replacement of the file: afterwards it holds all the new values, or
// after a failure exactly its old bytes. The keys are applied in order as WriteProfileString would (every
// other byte kept). Refused before anything is written when a value holds a control character (CR, LF, NUL
// and tab included) or a name or value cannot be stored; the message then says so.
atomicfile::Result WriteProfileStrings(const QString& file, const QString& section,
                                       const std::vector<std::pair<QString, QString>>& entries,
                                       const ReadOptions& options = {});

// The raw value of key in section of a profile text, or nullopt (the reading rules above, quotes removed).
std::optional<QByteArray> Find(QByteArrayView bytes, const QString& section, const QString& key,
                               const ReadOptions& options = {});

// The raw values of keys in section, in the order of keys (Find() for each, in one pass over the text).
std::vector<std::optional<QByteArray>> FindAll(QByteArrayView bytes, const QString& section,
                                               const QStringList& keys, const ReadOptions& options = {});

// The profile text with key in section set to value (the writing rules above).
QByteArray WithValue(QByteArrayView bytes, const QString& section, const QString& key, const QString& value,
                     const ReadOptions& options = {});

// The profile text with each entry applied in order as WithValue() would.
QByteArray WithValues(QByteArrayView bytes, const QString& section,
                      const std::vector<std::pair<QString, QString>>& entries,
                      const ReadOptions& options = {});

// An integer value: "0x" or "0X" and 1 to 8 hexadecimal digits are the 32 bits they name (0xFFFFFFFF is -1);
// otherwise an optional sign and decimal digits within 32 bits. Anything else is nullopt.
std::optional<qint32> ParseInt(QByteArrayView text);

// Whether a section, key and value can be written without changing the file's structure.
bool Storable(const QString& section, const QString& key, const QString& value);

// Whether s holds a control character (U+0000..U+001F, U+007F..U+009F).
bool HasControlCharacter(const QString& s);

}  // namespace profile
