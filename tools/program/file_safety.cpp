#include "tools/program/file_safety.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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
  const fs::path target = readers::FsPath(path);
  return readers::Utf8(target.parent_path() /
                       readers::FsPath("." + readers::Utf8(target.filename()) + tail));
}

}  // namespace

#ifndef _WIN32

namespace {

std::string SystemReason(int error) { return std::generic_category().message(error); }

// Writes all of `bytes`; false, with errno set, when the system refuses.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

FolderLock::~FolderLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// flock on the folder's own descriptor: nothing is created in the folder,
// and the lock goes with the process, however it ends.
FolderLock::Result FolderLock::Acquire(const std::string& folder, std::string& why) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = SystemReason(errno);
    return Result::Failed;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Result::Busy;
    why = SystemReason(error);
    return Result::Failed;
  }
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = fd;
  return Result::Held;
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
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    why = SystemReason(error);
  }
  return ok;
}

#else  // _WIN32

namespace {

std::string SystemReason(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

}  // namespace

FolderLock::~FolderLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// A lock file that no other handle may share, gone when the handle closes.
FolderLock::Result FolderLock::Acquire(const std::string& folder, std::string& why) {
  const std::wstring name = (readers::FsPath(folder) / "KVARO.lock").wstring();
  const HANDLE h =
      ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return Result::Busy;
    why = SystemReason(error);
    return Result::Failed;
  }
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return Result::Held;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& why) {
  const std::wstring temp =
      readers::FsPath(TempBeside(path, "." + std::to_string(::GetCurrentProcessId()) + ".tmp"))
          .wstring();
  const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = SystemReason(::GetLastError());
    return false;
  }
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    ok = ::WriteFile(h, bytes.data(), chunk, &written, nullptr) != 0;
    bytes.remove_prefix(written);
  }
  ok = ok && ::FlushFileBuffers(h) != 0;
  DWORD error = ok ? 0 : ::GetLastError();
  ::CloseHandle(h);
  if (ok && !::MoveFileExW(temp.c_str(), readers::FsPath(path).wstring().c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = ::GetLastError();
  }
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    why = SystemReason(error);
  }
  return ok;
}

#endif

}  // namespace kvaro::program
