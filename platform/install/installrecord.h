#pragma once
// The record of one install run, and the uninstall that removes exactly what it lists.
//
// One record per target directory, $XDG_STATE_HOME/tocsin/install-H.json (H: 16 hex digits of the SHA-256
// of the target directory's path), written atomically by the run that succeeded, after its last step; a
// second install into the same target replaces it. JSON, so that any path survives the round trip:
//   {"target": DIR, "program": PATH,
//    "files": [{"path": P, "size": N, "sha256": HEX}, ...],   the copied files
//    "icons": [{"path": P, "size": N, "sha256": HEX}, ...],   the icon files written
//    "menu": [P, ...],                                          the group's and the items' menu files
//    "directories": [P, ...]}                                   directories the run created, outermost first
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "atomicfile_qt.h"

namespace installrecord {

struct File {
  QString path;
  qint64 size = 0;
  QByteArray sha256;  // hex
};

struct Record {
  QString target;
  QString program;
  std::vector<File> files;
  std::vector<File> icons;
  QStringList menu;
  QStringList directories;
};

// $XDG_STATE_HOME/tocsin
QString Dir();
// The record's path for a target directory (a final "/" ignored).
QString PathFor(const QString& target);

// The size and SHA-256 of the file at path; nullopt when it cannot be read.
std::optional<File> Describe(const QString& path);

// The levels of dir (a final "/" ignored) that do not exist, outermost first.
QStringList MissingDirectories(const QString& dir);

// Writes the record atomically at PathFor(record.target), making Dir() where it is missing (the directories
// made are not part of any record: the state directory is the user's); a failure carries the cause. The
// record written also lists the directories of the record it replaces, and those of other records that hold
// one of its paths, so that the last uninstall of a shared directory's users removes it.
atomicfile::Result Write(const Record& record);

// Every record in Dir() that reads, with its path.
std::vector<std::pair<QString, Record>> ReadAll();
std::optional<Record> Read(const QString& path);

// The record whose program is path (compared after resolving links), with its own path.
std::optional<std::pair<QString, Record>> FindByProgram(const QString& program);

// Process ids, other than this process, whose executable is program.
std::vector<qint64> RunningInstances(const QString& program);

// The start-at-login entries ($XDG_CONFIG_HOME/autostart/*.desktop) whose Exec runs program.
QStringList AutostartEntriesOf(const QString& program);

// What an uninstall did: paths removed, and paths kept with the reason.
struct Outcome {
  QStringList removed;
  QStringList shared;    // another target's record lists them
  QStringList changed;   // changed since the install
  QStringList failed;    // could not be removed
  QStringList notEmpty;  // directories that still hold files
};

// Removes what the record at recordPath lists and nothing else: a file that another record lists stays, a
// file whose size or SHA-256 differs from the record stays, a missing file is passed over, a directory goes
// only when empty (innermost first); then the start-at-login entries that run the record's program; the
// record itself last.
Outcome Uninstall(const QString& recordPath, const Record& record);

}  // namespace installrecord
