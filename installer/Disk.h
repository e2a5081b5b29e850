#pragma once
// Disk facilities of the options page and the install run: free space and directory creation.
#include <QString>
#include <QtGlobal>

#include "atomicfile_qt.h"

// Bytes available to the user on the file system that holds path (or its nearest existing parent),
// counted in 64 bits; -1 when no such directory can be examined.
qint64 FreeBytes(const QString& path);

// A byte count in thousands of bytes (truncated), capped at the largest 32-bit value; 0 for a negative count
// (unknown).
qint32 KbOfBytes(qint64 bytes);

// KbOfBytes(FreeBytes(path)).
qint32 FreeKb(const QString& path);

// The display form of a Kb figure, at most 9 digits and its unit, so it fits its field: "2047 Kb" up to
// 999999999 Kb, then whole MB (decimal, 1 MB = 1000 Kb, truncated) up to 999999999 MB, then whole GB.
QString KbText(qint64 kb);

// The display form of a free space in bytes (-1, unknown, shows as "0 Kb"); unlike the Kb figure of
// KbOfBytes it is not capped.
QString FreeSpaceText(qint64 bytes);

// Whether dir names an existing directory; one final "/" is ignored.
bool DirectoryExists(const QString& dir);

// Creates dir with every missing level above it, outermost first; one final "/" is ignored.
// True when the directory exists afterwards; otherwise cause, when given, receives the system's cause.
// Levels made before a failure stay.
bool ForceDirectories(const QString& dir, atomicfile::Result* cause = nullptr);
