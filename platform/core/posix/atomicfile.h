#pragma once
// Atomic replacement of a file: afterwards the target holds either its old contents or the whole new ones,
// also after a kill or a power loss.
//
// The new contents go to an unnamed temporary file (O_TMPFILE) in the target's directory; every write is
// checked, the file is synced and the sync's error checked, then the file gets a name (".NAME.XXXXXX",
// beside the target) only to be renamed over the target, and the directory is synced. Where the file system
// has no unnamed files, the temporary file is named from the start. A killed writer therefore leaves a
// temporary file only in the instant between naming and renaming (with a named temporary file: during the
// whole write). Each open of a target removes such leftovers of its own name beside it; a writer holds a
// lock on its temporary file, so a leftover of a writer that is still running is kept.
//
// Modes, owners and links: a new file gets 0666 less the umask; an existing file keeps its mode, and its
// owner and group when the writer is root. A symbolic link stays a link: the file it names is replaced. An
// existing file without any write permission bit is refused, also for root, as is a directory or any other
// file that is not a regular one (unless Options::inPlaceForDevices). A failure removes the temporary file
// and leaves the target as it was; only a failure after the rename (closing the file, syncing the
// directory) leaves the new contents in place, and is still reported.
//
// Standard C++ and POSIX only, for programs without Qt; atomicfile_qt.h adapts it to Qt's strings and
// devices.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace atomicfile {

struct Options {
  mode_t addMode = 0;              // bits added to the file's mode (a program file: 0111)
  bool createDirectories = false;  // missing directories above the target are made (0777 less the umask)
  // An existing device, pipe or socket is written in place, without a temporary file, sync or rename:
  // renaming over it would replace it with a plain file.
  bool inPlaceForDevices = false;
  bool namedTemporary = false;  // always a named temporary file, as on a file system without unnamed ones
};

// The outcome of a step: error 0 on success; otherwise the errno of the call that failed and a message a
// user can read ("No space left on device").
struct Result {
  int error = 0;
  std::string message;
  bool ok() const { return error == 0; }
};

// One replacement of path. open(), then write() any number of times, then commit(). Destroying a writer
// that was not committed cancels it.
class Writer {
 public:
  // path: the file name's bytes as the system takes them.
  explicit Writer(std::string path, const Options& options = {});
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Checks the target and creates the temporary file.
  Result open();
  // Appends bytes (buffered); false once any step has failed, with result() saying why.
  bool write(const void* data, size_t size);
  // Writes what is buffered, syncs, renames and syncs the directory.
  Result commit();
  // Drops the temporary file; the target stays as it was. (A device written in place keeps what it got.)
  void cancel();
  // The first failure so far, or success.
  const Result& result() const { return result_; }

 private:
  Result fail(int error, const char* message = nullptr);
  bool flushBuffer();

  Options options_;
  Result result_;
  std::string target_;  // the file that is replaced, links resolved
  std::string dir_;
  std::string prefix_;    // ".NAME." of the temporary files
  std::string tempName_;  // the temporary file's path, once it has one
  std::string buffer_;
  int fd_ = -1;
  bool inPlace_ = false;
  enum class State { Closed, Open, Failed, Done } state_ = State::Closed;
};

// Replaces path by bytes in one call.
Result Replace(const std::string& path, std::string_view bytes, const Options& options = {});

// Removes the temporary files that writers of path, killed between naming one and the rename, left beside
// it (those whose writer no longer holds their lock), as the next write of path would.
void RemoveLeftovers(const std::string& path);

}  // namespace atomicfile
