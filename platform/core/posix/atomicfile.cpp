/*
 * Replaces a file by writing a temporary file in the same directory and renaming it over the
 * target. A Writer goes through open(), any number of write() calls and commit(); device targets
 * are written directly instead. Errors go through fail(), which keeps the first one in result_,
 * cleans up with cancel() and leaves the writer in the Failed state, so later calls report that
 * first error. A lock on the temporary file marks it as in use, and removeLeftovers() deletes
 * those whose lock it can take.
 */
#include "atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace atomicfile {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr int kSuffixSize = 6;  // ".XXXXXX", as mkstemp names
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kSuffixSize || !name.starts_with(prefix)) return false;
  // strchr() also finds the terminating zero, so a zero byte is ruled out first.
  for (char c : name.substr(prefix.size()))
    if (c == 0 || !std::strchr(kSuffixChars, c)) return false;
  return true;
}

std::string randomSuffix() {
  unsigned char raw[kSuffixSize];
  // rand() is good enough as a fallback, because a name already taken fails with EEXIST and the
  // callers try another.
  if (getrandom(raw, sizeof raw, 0) != ssize_t(sizeof raw))
    for (unsigned char& r : raw) r = static_cast<unsigned char>(std::rand());
  std::string s(kSuffixSize, '\0');
  for (int i = 0; i < kSuffixSize; ++i) s[i] = kSuffixChars[raw[i] % (sizeof kSuffixChars - 1)];
  return s;
}

// Removes temporary files of prefix in dir whose writer no longer holds their lock.
void removeLeftovers(const std::string& dir, const std::string& prefix) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const int dfd = dirfd(d);
  while (const dirent* e = readdir(d)) {
    if (!isTempName(e->d_name, prefix)) continue;
    // O_NONBLOCK keeps a FIFO of a matching name from blocking the open, and O_NOFOLLOW refuses a
    // symbolic link. The second attempt below opens for writing, for files that may be written but
    // not read.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dfd, e->d_name, O_RDONLY | flags);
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
int makeDirectories(const std::string& dir) {
  // Each "/" after the first character and the end of the string close one prefix: "a/b" makes
  // "a", then "a/b". EEXIST is accepted even for a file, which is why the final stat() checks that
  // the result is a directory.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (mkdir(dir.substr(0, i).c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool writeAll(int fd, const char* p, size_t left, int* error) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 is reported as EIO, as retrying it could loop forever.
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

}  // namespace

Writer::Writer(std::string path, const Options& options) : options_(options), target_(std::move(path)) {}

Writer::~Writer() {
  cancel();
}

Result Writer::fail(int error, const char* message) {
  // A later error does not replace the first. The error is passed in by value, so the system calls
  // in cancel() cannot change it through errno.
  if (result_.ok()) result_ = {error, message ? message : strerror(error)};
  cancel();
  state_ = State::Failed;
  return result_;
}

// Prepares everything that can fail early, so that commit() has little left to do. A call on a
// writer that is not Closed fails and also discards a write in progress.
Result Writer::open() {
  if (state_ != State::Closed) return fail(EINVAL, "The file is already open");
  // A name with a zero byte would name another file.
  if (target_.empty() || target_.find('\0') != std::string::npos) return fail(ENOENT);
  if (options_.createDirectories) {
    const size_t slash = target_.rfind('/');
    if (slash > 0 && slash != std::string::npos)
      if (const int e = makeDirectories(target_.substr(0, slash))) return fail(e);
  }
  struct stat st;
  // The link is resolved so that the rename replaces the file it points to and not the link.
  // realpath() fails on a dangling link, and so does open().
  if (lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(target_.c_str(), nullptr);
    if (!real) return fail(errno);
    target_ = real;
    free(real);
  }
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    if (!options_.inPlaceForDevices) return fail(EINVAL, "Not a regular file");
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    inPlace_ = true;
    state_ = State::Open;
    return result_;
  }
  // Root may write anything, and a rename needs no write permission on the file: check the bits too.
  if (exists && ((st.st_mode & 0222) == 0 || access(target_.c_str(), W_OK) != 0)) return fail(EACCES);

  const size_t slash = target_.rfind('/');
  dir_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  // For "/etc/app.conf" the directory is "/etc" and the prefix ".app.conf.", followed by six
  // random characters. The temporary file shares the directory because rename() does not work
  // across file systems.
  const std::string prefix = '.' + (slash == std::string::npos ? target_ : target_.substr(slash + 1)) + '.';
  removeLeftovers(dir_, prefix);

  // A new file is created with 0666 and the umask applies; an existing file's mode is set below.
  const mode_t createMode = exists ? 0600 : 0666;
  if (!options_.namedTemporary) {
    fd_ = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
    if (fd_ < 0 && errno != EISDIR && errno != EOPNOTSUPP) return fail(errno);
  }
  if (fd_ < 0) {
    // O_EXCL makes an existing name fail instead of being reused; after 101 taken names the EEXIST
    // is returned.
    for (int attempt = 0; fd_ < 0; ++attempt) {
      tempName_ = dir_ + '/' + prefix + randomSuffix();
      fd_ = ::open(tempName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, createMode);
      if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
        tempName_.clear();
        return fail(errno);
      }
    }
  }
  state_ = State::Open;
  // Held until the rename: while it is, no other writer's clean-up takes this file for a leftover.
  if (flock(fd_, LOCK_EX) != 0) return fail(errno);
  if (exists && geteuid() == 0 && fchown(fd_, st.st_uid, st.st_gid) != 0) return fail(errno);
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    // Reads back the mode the umask left, so that addMode is added to it and does not replace it.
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
  if (!writeAll(fd_, buffer_.data(), buffer_.size(), &error)) {
    fail(error);
    return false;
  }
  buffer_.clear();
  return true;
}

bool Writer::write(const void* data, size_t size) {
  if (state_ != State::Open) {
    if (result_.ok()) fail(EBADF, "The file is not open");
    return false;
  }
  const char* p = static_cast<const char*>(data);
  // Small blocks gather in the buffer, up to 65536 bytes. With 60000 held, 10000 more would make
  // 70000, so the buffer is written out first and the 10000 are kept; a block of 100000 skips the
  // buffer. The flush before a direct write keeps the bytes in order.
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
    if (result_.ok()) fail(EBADF, "The file is not open");
    return result_;
  }
  if (!flushBuffer()) return result_;
  if (inPlace_) {
    // fd_ is given up before close(), so that cancel(), called by fail(), does not close the same
    // number again.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return fail(errno);
    state_ = State::Done;
    return result_;
  }
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // an incomplete file.
  if (fsync(fd_) != 0) return fail(errno);
  // An O_TMPFILE file has no name yet, and linkat() cannot replace an existing one, so it gets a
  // temporary name that rename() then moves over the target.
  if (tempName_.empty()) {
    // Named only now, for the rename; /proc names the open file, AT_EMPTY_PATH is the way without /proc.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      std::string name = dir_ + '/' + prefix_ + randomSuffix();
      int r = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      if (r != 0 && errno == ENOENT) r = linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      if (r == 0) {
        tempName_ = name;
        break;
      }
      if (errno != EEXIST || attempt == 100) return fail(errno);
    }
  }
  if (rename(tempName_.c_str(), target_.c_str()) != 0) return fail(errno);
  // That name is gone after the rename, and cancel() must not try to unlink it. An error from here
  // on is reported although the target already has its new content.
  tempName_.clear();
  state_ = State::Done;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return fail(errno);
  // Syncing the directory makes the rename itself last through a crash.
  const int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return fail(errno);
  const int synced = fsync(dfd) == 0 ? 0 : errno;
  close(dfd);
  if (synced) return fail(synced);
  return result_;
}

// Safe to repeat, as each resource is cleared once released. A writer cancelled while open becomes
// Failed with no error recorded; the next write() or commit() then reports EBADF. Bytes already
// written to a device stay there.
void Writer::cancel() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempName_.empty()) {
    unlink(tempName_.c_str());
    tempName_.clear();
  }
  buffer_.clear();
  if (state_ == State::Open) state_ = State::Failed;
}

Result Replace(const std::string& path, std::string_view bytes, const Options& options) {
  Writer w(path, options);
  if (const Result r = w.open(); !r.ok()) return r;
  // The return value can be ignored: after a failed write, commit() returns the error that was
  // kept.
  w.write(bytes.data(), bytes.size());
  return w.commit();
}

void RemoveLeftovers(const std::string& path) {
  const size_t slash = path.rfind('/');
  // For a file directly under the root, slash is 0 and one character is taken, giving "/" and not
  // an empty name.
  const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
  removeLeftovers(dir, '.' + (slash == std::string::npos ? path : path.substr(slash + 1)) + '.');
}

}  // namespace atomicfile
