#pragma once
// The record of one install, and the uninstall that removes what it lists where an install writes it.
//
// One record per target directory, $XDG_STATE_HOME/tocsin/install-H.json (H: 16 hex digits of the SHA-256
// of the target directory's path). The install run keeps it current from its start: it is written before the
// target directory is made, before each step with the paths the step will write (no size or checksum yet) and
// after it with their sizes and SHA-256, so a killed run leaves a record of what it may have written. A
// second install into the same target merges into the record. JSON, so that any path survives the round trip:
//   {"target": DIR, "program": PATH,
//    "files": [{"path": P, "size": N, "sha256": HEX}, ...],   the copied files ({"path": P} while pending)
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
  QByteArray sha256;  // hex; empty while the file is still being written (pending)
  bool pending() const { return sha256.isEmpty(); }
};

struct Record {
  QString target;
  QString program;
  std::vector<File> files;
  std::vector<File> icons;
  QStringList menu;
  QStringList directories;
};

// The names an install writes into its target.
inline const QStringList kTargetNames = {QStringLiteral("Tocsin.exe"), QStringLiteral("File_id.diz"),
                                         QStringLiteral("Tocsin.hlp")};

// $XDG_STATE_HOME/tocsin
QString Dir();
// The record's path for a target directory (a final "/" ignored).
QString PathFor(const QString& target);

// The size and SHA-256 of the file at path; nullopt when it cannot be read.
std::optional<File> Describe(const QString& path);
// A pending entry for path.
File Pending(const QString& path);

// The levels of dir (a final "/" ignored) that do not exist, outermost first.
QStringList MissingDirectories(const QString& dir);

// Writes the record atomically at PathFor(record.target), making Dir() where it is missing (the directories
// made are not part of any record: the state directory is the user's); a failure carries the cause. It merges
// with the record there: an entry of record replaces one of the same path, the earlier record's other files
// and menu files stay listed while they exist, and its directories stay. It also lists the directories of
// other records that hold one of its paths, so that the last uninstall of a shared directory's users removes
// it.
atomicfile::Result Write(const Record& record);

// Every record in Dir() that reads, with its path.
std::vector<std::pair<QString, Record>> ReadAll();
// A record that reads: a regular file (not a link) of at most 1 MiB holding a JSON object with a non-empty
// target and program; every list an array of its kind; a file's size a whole number from 0 to 2^53 and its
// sha256 64 hex digits, both present or both absent. Anything else does not read.
std::optional<Record> Read(const QString& path);
// The same, from the file's bytes.
std::optional<Record> FromJson(const QByteArray& bytes);
QByteArray ToJson(const Record& record);

// The record that the program at path may uninstall, with its own path: a regular file in Dir(), not a link,
// whose program is path and whose target is that program's directory (both compared with links resolved).
std::optional<std::pair<QString, Record>> FindByProgram(const QString& program);

// The record's menu item files that run its program with no arguments (the items that start it).
QStringList StartingItemsOf(const Record& record);

// Process ids, other than this process, whose executable is program.
std::vector<qint64> RunningInstances(const QString& program);

// The start-at-login entries that Tocsin writes ($XDG_CONFIG_HOME/autostart/tocsin.desktop and
// tocsin-*.desktop, regular files) whose Exec runs program.
QStringList AutostartEntriesOf(const QString& program);

// The note that Start at Login made $XDG_CONFIG_HOME/autostart, in Dir(); written only where Dir() exists (an
// install made it), so that the last uninstall takes the directory along when it is empty.
QString AutostartNotePath();
void NoteAutostartDirectoryMade();

// What an uninstall did: paths removed, and paths kept with the reason.
struct Outcome {
  QStringList removed;
  QStringList shared;    // another target's record lists them
  QStringList changed;   // changed since the install
  QStringList failed;    // could not be removed
  QStringList notEmpty;  // directories that still hold files
  QStringList notOurs;   // listed, but not where or what an install writes (or a link in its place)
};

// Removes what the record at recordPath lists where an install writes it, and nothing else: in the target
// only the names kTargetNames, owned by this user, not through a link; menu files only in the three menu
// directories under the program-group server's names; icons only in the icon theme under the application
// id; start-at-login entries that run the record's program; directories only those an install can have made,
// each when empty. A file that another record lists stays, a file whose size or SHA-256 differs from the
// record stays, a missing file is passed over. The order lets a killed uninstall be finished by running it
// again: other files and icons, start-at-login entries, menu items, the "Uninstall Tocsin" items and the
// groups' files, the program, the directories, the record; the state directory goes with the last record.
Outcome Uninstall(const QString& recordPath, const Record& record);

}  // namespace installrecord
