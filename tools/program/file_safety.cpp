/*
 * Implements locking, whole-file writes and durable replacement twice: over POSIX descriptors, and
 * over Windows handles when _WIN32 is defined. On POSIX, a folder lock is flock on the folder's
 * own descriptor. A file lock is flock on a created lock file whose identity is checked again
 * after locking. New files are written with openat and O_EXCL, and SyncToDisk later syncs them
 * together. A replacement goes mkstemp, write, fsync, then MoveIntoPlace's rename and folder
 * fsync. On Windows, locks are delete-on-close files opened with no sharing, and a replacement is
 * written by WriteNewFile and moved by MoveFileExW. A failed write removes the file it created.
 */
#include "tools/program/file_safety.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tools/readers/file_text.h"

namespace kvaro::program {
namespace {

namespace fs = std::filesystem;

// The new file beside `path`: hidden, and named after it.
std::string TempBeside(const std::string& path, const std::string& tail) {
  // Example: "out/score.csv" with tail ".XXXXXX" gives "out/.score.csv.XXXXXX". The new file stays
  // in the same folder, so the rename never crosses file systems.
  const fs::path target = readers::FsPath(path);
  return readers::Utf8(target.parent_path() /
                       readers::FsPath("." + readers::Utf8(target.filename()) + tail));
}

}  // namespace

// generic_category gives the POSIX errno texts; Windows error codes go through WindowsReason
// instead.
std::string SystemReason(int error) { return std::generic_category().message(error); }

#ifndef _WIN32

namespace {

// Writes all of `bytes`; false, with errno set, when the system refuses.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A write interrupted by a signal is retried, and a short write loops to send the rest.
      if (errno == EINTR) continue;
      return false;
    }
    // A write of 0 bytes would make the loop spin forever, so it is reported as EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// flock without waiting: Held, Busy, or Failed with errno set.
LockResult Flock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // EWOULDBLOCK means another open file holds the lock. The caller gets Busy, with no errno
    // reason.
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
  }
  return LockResult::Held;
}

// The folder of a path, open, to make its entries durable.
int OpenParent(const std::string& path) {
  std::string parent = readers::Utf8(readers::FsPath(path).parent_path());
  // A bare file name has an empty parent, which stands for the current folder.
  if (parent.empty()) parent = ".";
  return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// How many files are made durable at once: the disk's queue is deeper than
// the cores are many.
constexpr std::size_t kSyncThreads = 16;

}  // namespace

void FolderLock::Release() {
  // Releasing twice, or without ever holding a lock, does nothing.
  if (handle_ < 0) return;
  // The name is removed before the close. A run that opened the old file and locks it after this
  // close then finds the name gone or leading elsewhere, and AcquireFile's identity check makes it
  // try again.
  if (!file_.empty()) ::unlink(file_.c_str());  // while it is still held
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  file_.clear();
}

FolderLock::~FolderLock() { Release(); }

// flock on the folder's own descriptor: nothing is created in the folder,
// and the lock goes with the process, however it ends.
LockResult FolderLock::Acquire(const std::string& folder, std::string& why) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = SystemReason(errno);
    return LockResult::Failed;
  }
  const LockResult result = Flock(fd);
  if (result != LockResult::Held) {
    // Busy leaves why empty; the caller tells it from Failed by the result.
    why = result == LockResult::Failed ? SystemReason(errno) : std::string();
    ::close(fd);
    return result;
  }
  // A lock this object already holds is dropped only once the new one is held, so a failed Acquire
  // keeps the old lock.
  Release();
  handle_ = fd;
  return result;
}

LockResult FolderLock::AcquireFile(const std::string& path, std::string& why) {
  // Each attempt can lose a race with a run that removes the file. After 64 lost attempts in a
  // row, the result is Failed.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      why = SystemReason(errno);
      return LockResult::Failed;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      why = "it is not a plain file";
      return LockResult::Failed;
    }
    const LockResult result = Flock(fd);
    if (result != LockResult::Held) {
      why = result == LockResult::Failed ? SystemReason(errno) : std::string();
      ::close(fd);
      return result;
    }
    // The file locked must still be the one of that name: a run that ends
    // removes it.
    struct stat now {};
    // The same device and inode mean the name still leads to the locked file. Otherwise the lock
    // is on a removed file, and the loop opens the name afresh.
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino) {
      Release();
      handle_ = fd;
      file_ = path;
      return LockResult::Held;
    }
    ::close(fd);
  }
  why = "it keeps being replaced";
  return LockResult::Failed;
}

bool WriteNewFileAt(int folder, const std::string& name, const Chunks& chunks) {
  const int fd =
      ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::string text;
  while (chunks(text)) {
    if (!WriteAll(fd, text)) {
      // errno is saved because close and unlinkat can change it, so the caller sees the write's
      // own error.
      const int error = errno;
      ::close(fd);
      ::unlinkat(folder, name.c_str(), 0);
      errno = error;
      return false;
    }
  }
  // close can report a write error the file system deferred, so its failure also removes the file.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlinkat(folder, name.c_str(), 0);
    errno = error;
    return false;
  }
  return true;
}

bool SyncToDisk(int folder, const std::vector<std::string>& names) {
  std::atomic<std::size_t> next{0};
  std::atomic<int> failure{0};
  const auto sync = [&] {
    // next works as a shared queue: each thread takes the next index until the names run out or
    // any thread has failed.
    for (std::size_t k; (k = next++) < names.size() && failure == 0;) {
      const int fd = ::openat(folder, names[k].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) {
        int expected = 0;
        // Only the first error is kept, and an errno of 0 becomes EIO so that a failure never
        // reads as success.
        failure.compare_exchange_strong(expected, errno ? errno : EIO);
      }
      if (fd >= 0) ::close(fd);
    }
  };
  std::vector<std::thread> threads;
  // t starts at 1 because the calling thread runs sync too. Example: 40 names run on 16 threads, 3
  // names on 3, and 1 name starts none.
  for (std::size_t t = 1; t < std::min(kSyncThreads, names.size()); ++t) threads.emplace_back(sync);
  sync();
  for (std::thread& t : threads) t.join();
  if (failure != 0) {
    errno = failure;
    return false;
  }
  // The folder is synced only after every file, so its entries become durable after the files'
  // data.
  return ::fsync(folder) == 0;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& why) {
  std::string temp = TempBeside(path, ".XXXXXX");
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    why = SystemReason(errno);
    return false;
  }
  // The permissions that a file made with open() would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp creates the file with mode 0600, and fchmod gives it the mode an open() with 0666
  // would. The fsync comes before the rename, so the name never leads to data not yet on the disk.
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  // A close that fails after a good write still counts as a failure; an earlier error stays the
  // reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    why = SystemReason(error);
    return false;
  }
  // MoveIntoPlace sets why itself, so only the temporary file is left to remove.
  if (!MoveIntoPlace(temp, path, why)) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& why) {
  // rename replaces an existing `to` in one step, so readers see either the old file or the new
  // one.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    why = SystemReason(errno);
    return false;
  }
  // The new entry of the folder on the disk too.
  const int parent = OpenParent(to);
  // A folder that cannot be opened or synced is ignored, because the rename has already happened;
  // the result is still true.
  if (parent >= 0) {
    ::fsync(parent);
    ::close(parent);
  }
  return true;
}

#else  // _WIN32

namespace {

std::string WindowsReason(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// A file no other handle may share, deleted when the handle closes.
LockResult Exclusive(const std::wstring& name, std::intptr_t& handle, std::string& why) {
  // Share mode 0 makes any other open of the file fail with a sharing violation, which is read as
  // Busy. OPEN_ALWAYS creates the file when it is missing.
  const HANDLE h =
      ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return LockResult::Busy;
    why = WindowsReason(error);
    return LockResult::Failed;
  }
  // The earlier handle, if any, is closed only once the new one is open.
  if (handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
  handle = reinterpret_cast<std::intptr_t>(h);
  return LockResult::Held;
}

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so at most 1 GiB goes out per call.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

void FolderLock::Release() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

FolderLock::~FolderLock() { Release(); }

LockResult FolderLock::Acquire(const std::string& folder, std::string& why) {
  return Exclusive((readers::FsPath(folder) / "KVARO.lock").wstring(), handle_, why);
}

LockResult FolderLock::AcquireFile(const std::string& path, std::string& why) {
  return Exclusive(readers::FsPath(path).wstring(), handle_, why);
}

bool WriteNewFile(const std::wstring& path, const Chunks& chunks, std::string& why) {
  // CREATE_NEW fails when the file exists, and share mode 0 keeps other handles out while it is
  // written.
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = WindowsReason(::GetLastError());
    return false;
  }
  bool ok = true;
  for (std::string text; ok && chunks(text);) ok = WriteAll(h, text);
  ok = ok && ::FlushFileBuffers(h) != 0;
  // The error is read before CloseHandle and DeleteFileW can overwrite it.
  const DWORD error = ok ? 0 : ::GetLastError();
  ::CloseHandle(h);
  if (!ok) {
    ::DeleteFileW(path.c_str());
    why = WindowsReason(error);
  }
  return ok;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& why) {
  // The process id keeps apart the replacements two processes make of one file: "a.txt" in process
  // 1234 gives ".a.txt.1234.tmp".
  const std::wstring temp =
      readers::FsPath(TempBeside(path, "." + std::to_string(::GetCurrentProcessId()) + ".tmp"))
          .wstring();
  bool given = false;
  // The chunk function hands over all of bytes once, then reports the end.
  if (!WriteNewFile(
          temp,
          [&](std::string& text) {
            if (given) return false;
            text.assign(bytes);
            return given = true;
          },
          why))
    return false;
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to the disk.
  if (!::MoveFileExW(temp.c_str(), readers::FsPath(path).wstring().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = WindowsReason(::GetLastError());
    ::DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

#endif

}  // namespace kvaro::program
