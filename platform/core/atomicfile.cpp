/*
 * Replaces a file so that readers see either the old content or the new. Writer::open() prepares a
 * temporary file in the target's directory, write() fills it through a buffer, and commit() syncs
 * it and renames it over the target. The first error is kept in result_ and ends the writer, so
 * callers may check only commit(). A lock on the temporary file tells a live writer from a
 * leftover, which the next open() for the same target removes. Devices are written in place
 * instead.
 */
#include "atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace atomicfile {
namespace {

constexpr qsizetype kBufferSize = 64 * 1024;
// Counts the six characters only; the dot before them belongs to the prefix.
constexpr int kSuffixSize = 6;  // ".XXXXXX", as mkstemp names
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QString errnoText(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

// For the target a.ini the prefix is ".a.ini." (7 characters), so only names of 13 characters can
// match.
bool isTempName(QByteArrayView name, QByteArrayView prefix) {
  if (name.size() != prefix.size() + kSuffixSize || !name.startsWith(prefix)) return false;
  for (char c : name.sliced(prefix.size()))
    if (c == 0 || !std::strchr(kSuffixChars, c)) return false;
  return true;
}

QByteArray randomSuffix() {
  unsigned char raw[kSuffixSize];
  // The weaker fallback will do, because a name already taken is refused on creation and another
  // one is tried.
  if (getrandom(raw, sizeof raw, 0) != qsizetype(sizeof raw))
    for (unsigned char& r : raw) r = static_cast<unsigned char>(std::rand());
  QByteArray s(kSuffixSize, '\0');
  for (int i = 0; i < kSuffixSize; ++i) s[i] = kSuffixChars[raw[i] % (sizeof kSuffixChars - 1)];
  return s;
}

// Removes temporary files of prefix in dir whose writer no longer holds their lock.
void removeLeftovers(const QByteArray& dir, const QByteArray& prefix) {
  DIR* d = opendir(dir.constData());
  if (!d) return;
  const int dfd = dirfd(d);
  while (const dirent* e = readdir(d)) {
    if (!isTempName(e->d_name, prefix)) continue;
    // O_NONBLOCK keeps a FIFO of a matching name from blocking the open, and O_NOFOLLOW refuses a
    // link.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dfd, e->d_name, O_RDONLY | flags);
    // A file that may not be read may still be writable, and flock works with either kind of
    // descriptor.
    if (fd < 0) fd = openat(dfd, e->d_name, O_WRONLY | flags);
    if (fd < 0) continue;
    struct stat opened, named;
    // The name is checked again after the lock: it must still be the file that was locked.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      unlinkat(dfd, e->d_name, 0);
    close(fd);
  }
  closedir(d);
}

// Makes dir and its missing parents: 0, or the errno of the step that failed.
int makeDirectories(const QByteArray& dir) {
  // For /a/b this makes /a, then /a/b. Starting at 1 skips the leading slash.
  for (qsizetype i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (mkdir(dir.first(i).constData(), 0777) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (stat(dir.constData(), &st) != 0) return errno;
  // EEXIST above may have come from a plain file, so the result is checked to be a directory.
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Continues after short writes and interrupts. A write that takes nothing counts as EIO, or the
// loop might never end.
bool writeAll(int fd, const char* p, qsizetype left, int* error) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

}  // namespace

Writer::Writer(const QString& path, const Options& options) : path_(path), options_(options) {}

Writer::~Writer() {
  cancel();
}

Result Writer::fail(int error, const QString& message) {
  // Only the first error is kept; later calls return that one.
  if (result_.ok()) result_ = {error, message.isEmpty() ? errnoText(error) : message};
  cancel();
  // Set after cancel(), which alone would turn only an open writer into a failed one.
  state_ = State::Failed;
  return result_;
}

Result Writer::open() {
  if (state_ != State::Closed) return fail(EINVAL, QStringLiteral("The file is already open"));
  target_ = QFile::encodeName(path_);
  if (target_.isEmpty()) return fail(ENOENT);
  if (options_.createDirectories) {
    const qsizetype slash = target_.lastIndexOf('/');
    if (slash > 0)
      if (const int e = makeDirectories(target_.first(slash))) return fail(e);
  }
  struct stat st;
  // A link is resolved first, otherwise the rename would replace the link and not the file it
  // points to. A dangling link fails in realpath.
  if (lstat(target_.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(target_.constData(), nullptr);
    if (!real) return fail(errno);
    target_ = real;
    free(real);
  }
  const bool exists = stat(target_.constData(), &st) == 0;
  // Only ENOENT means a new file; any other error leaves it unknown what is there.
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    if (!options_.inPlaceForDevices) return fail(EINVAL, QStringLiteral("Not a regular file"));
    fd_ = ::open(target_.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    inPlace_ = true;
    state_ = State::Open;
    return result_;
  }
  // Root may write anything, and a rename needs no write permission on the file: check the bits too.
  if (exists && ((st.st_mode & 0222) == 0 || access(target_.constData(), W_OK) != 0)) return fail(EACCES);

  const qsizetype slash = target_.lastIndexOf('/');
  dir_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target_.first(slash);
  const QByteArray prefix = '.' + (slash < 0 ? target_ : target_.sliced(slash + 1)) + '.';
  removeLeftovers(dir_, prefix);

  // A new file is created with 0666 and the umask applies; an existing file's mode is set below.
  const mode_t createMode = exists ? 0600 : 0666;
  if (!options_.namedTemporary) {
    // An unnamed file disappears by itself if the process dies before commit().
    fd_ = ::open(dir_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
    if (fd_ < 0 && errno != EISDIR && errno != EOPNOTSUPP) return fail(errno);
  }
  if (fd_ < 0) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      tempName_ = dir_ + '/' + prefix + randomSuffix();
      fd_ = ::open(tempName_.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, createMode);
      if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
        tempName_.clear();
        return fail(errno);
      }
    }
  }
  state_ = State::Open;
  // Held until the rename: while it is, no other writer's clean-up takes this file for a leftover.
  if (flock(fd_, LOCK_EX) != 0) return fail(errno);
  // Only root can give a file away; for other users the new file belongs to the writer.
  if (exists && geteuid() == 0 && fchown(fd_, st.st_uid, st.st_gid) != 0) return fail(errno);
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    // Reads back the mode that the umask left: with umask 022 it is 0644, and an addMode of 0111
    // makes it 0755.
    if (fstat(fd_, &st) != 0) return fail(errno);
    mode = st.st_mode & 07777;
  }
  // After fchown, which clears the set-user-ID and set-group-ID bits.
  if ((exists || options_.addMode) && fchmod(fd_, mode | options_.addMode) != 0) return fail(errno);
  prefix_ = prefix;
  return result_;
}

bool Writer::flushBuffer() {
  int error = 0;
  if (!writeAll(fd_, buffer_.constData(), buffer_.size(), &error)) {
    fail(error);
    return false;
  }
  buffer_.clear();
  return true;
}

bool Writer::write(const void* data, qsizetype size) {
  if (state_ != State::Open) {
    if (result_.ok()) fail(EBADF, QStringLiteral("The file is not open"));
    return false;
  }
  const char* p = static_cast<const char*>(data);
  // With 60000 bytes buffered, 10000 more would pass 65536: the 60000 are written out and the
  // 10000 start the next buffer. A block of 65536 or more that does not fit goes straight to the
  // file.
  if (buffer_.size() + size <= kBufferSize) {
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.append(p, size);
    return true;
  }
  if (!flushBuffer()) return false;
  if (size < kBufferSize) {
    buffer_.append(p, size);
    return true;
  }
  int error = 0;
  if (!writeAll(fd_, p, size, &error)) {
    fail(error);
    return false;
  }
  return true;
}

Result Writer::commit() {
  if (state_ != State::Open) {
    if (result_.ok()) fail(EBADF, QStringLiteral("The file is not open"));
    return result_;
  }
  if (!flushBuffer()) return result_;
  if (inPlace_) {
    const int fd = fd_;
    // Cleared before close, so that cancel() inside fail() does not close the descriptor a second
    // time.
    fd_ = -1;
    if (close(fd) != 0) return fail(errno);
    state_ = State::Done;
    return result_;
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fsync(fd_) != 0) return fail(errno);
  if (tempName_.isEmpty()) {
    // Named only now, for the rename; /proc names the open file, AT_EMPTY_PATH is the way without /proc.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0;; ++attempt) {
      QByteArray name = dir_ + '/' + prefix_ + randomSuffix();
      // linkat never replaces an existing name, so a collision gives EEXIST and another suffix is
      // tried.
      int r = linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
      if (r != 0 && errno == ENOENT) r = linkat(fd_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
      if (r == 0) {
        tempName_ = name;
        break;
      }
      if (errno != EEXIST || attempt == 100) return fail(errno);
    }
  }
  if (rename(tempName_.constData(), target_.constData()) != 0) return fail(errno);
  // The temporary name is gone now; forgetting it keeps cancel() from unlinking it.
  tempName_.clear();
  state_ = State::Done;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return fail(errno);
  // Syncing the directory makes the rename itself durable. The target already has the new content
  // here, even when a step from here on reports an error.
  const int dfd = ::open(dir_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return fail(errno);
  const int synced = fsync(dfd) == 0 ? 0 : errno;
  close(dfd);
  if (synced) return fail(synced);
  return result_;
}

// Releases what is still held and resets it, so repeated calls do nothing more. After a finished
// commit() the state stays Done.
void Writer::cancel() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempName_.isEmpty()) {
    unlink(tempName_.constData());
    tempName_.clear();
  }
  buffer_.clear();
  if (state_ == State::Open) state_ = State::Failed;
}

Result Replace(const QString& path, QByteArrayView bytes, const Options& options) {
  Writer w(path, options);
  if (const Result r = w.open(); !r.ok()) return r;
  // The result is not needed: after a failed write, commit() returns the error that was kept.
  w.write(bytes.data(), bytes.size());
  return w.commit();
}

Device::Device(Writer& writer) : writer_(writer) {
  // Unbuffered, as the writer has a buffer of its own.
  QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 Device::writeData(const char* data, qint64 size) {
  if (writer_.write(data, qsizetype(size))) return size;
  setErrorString(writer_.result().message);
  return -1;
}

}  // namespace atomicfile
