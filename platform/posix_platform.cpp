/*
 * Carries out the platform interface with POSIX file calls, and with the C runtime and Win32 calls
 * when built for Windows. Outside Windows, backslashes in names become slashes before each open,
 * unlink or rename. Profile values are read by loading the whole file and searching its text. They
 * are written by editing that text and handing it to ReplaceWholeFile, which calls back into
 * CreateNewFile, WriteToFile, FlushToDisk, CloseFile, PutInPlace and RemoveFile.
 */
#include "platform/posix_platform.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#undef WriteProfileString  // the platform's own method, not the Windows macro
#endif

#include "platform/file_writing.h"
#include "platform/profile_text.h"
#include "base/ole_date_time.h"

namespace kvaro {
namespace {

#ifdef _WIN32
// The tools built for Windows: the system's own separators, files opened
// as bytes (no line ends turned into others), no descriptors to inherit.
constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
std::string ToPosixPath(std::string path) { return path; }
int SyncDescriptor(int fd) { return ::_commit(fd); }
#else
constexpr int kOpenFlags = O_CLOEXEC;
std::string ToPosixPath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}
int SyncDescriptor(int fd) { return ::fsync(fd); }
#endif

int Descriptor(FileId file) { return static_cast<int>(file.value); }

// Windows keeps a file that has its read-only attribute; here that is a file
// that nobody may write, which even root must not replace.
bool IsWriteProtected(const std::string& path) {
#ifdef _WIN32
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
  struct stat st;
  // Counts as protected only when no write bit is set for owner, group or others; a missing target
  // makes stat fail, so it is never protected.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

}  // namespace

void PosixPlatform::ShowMessage(const std::string& text, const char* caption, MessageIcon,
                                BoxOwner) {
  if (messageSink) return messageSink(text, caption);
  std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption ? ": " : "", text.c_str());
}

void PosixPlatform::StartProgram(const std::string&) {}

std::string PosixPlatform::ReadProfileString(const std::string& section, const std::string& key,
                                             const std::string& fallback, const std::string& file) {
  // The fallback stands when the file is missing or unreadable, or when the section or key is not
  // found.
  std::string value = fallback;
  FileRead content = ReadWholeFile(file);
  if (content.status == FileRead::Read) {
    if (std::optional<std::string> found = GetProfileValue(content.bytes, section, key))
      value = std::move(*found);
  }
  // The fallback is cut as well: a 12000-character value comes back as its first 9999.
  if (value.size() > kProfileValueMax) value.resize(kProfileValueMax);
  return value;
}

bool PosixPlatform::WriteProfileString(const std::string& section, const std::string& key,
                                       const std::string& value, const std::string& file) {
  // A file that is there but cannot be read is never replaced by one that
  // holds only the new key.
  const FileRead old = ReadWholeFile(file);
  if (old.status == FileRead::Failed) return false;
  // A missing file reads as empty bytes, so the new file is built from empty text and replaces
  // nothing.
  return ReplaceWholeFile(*this, file, SetProfileValue(old.bytes, section, key, value));
}

int PosixPlatform::RunModalDialog(int, DialogHandler& handler) {
  return RunScriptedDialog(handler, dialogSteps);
}

FileRead PosixPlatform::ReadWholeFile(const std::string& name) {
  FileRead out;
  const int fd = ::open(ToPosixPath(name).c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) {
    // Only ENOENT means missing; any other open failure, such as denied permission, is Failed, so
    // WriteProfileString leaves that file alone.
    out.status = errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    return out;
  }
  out.status = FileRead::Read;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      out.status = FileRead::Failed;
      break;
    }
  }
  ::close(fd);
  return out;
}

NewFile PosixPlatform::CreateNewFile(const std::string& name) {
  NewFile out;
  // O_EXCL fails with EEXIST when anything of that name is there, and ReplaceWholeFile then tries
  // its next temporary name.
  const int fd = ::open(ToPosixPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
  if (fd < 0) {
    out.status = errno == EEXIST ? NewFile::Exists : NewFile::Failed;
    return out;
  }
  out.status = NewFile::Created;
  out.file.value = fd;
  return out;
}

bool PosixPlatform::WriteToFile(FileId file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(Descriptor(file), bytes.data(), bytes.size());
    // An interrupted write is retried; a write of zero bytes fails, since retrying it could loop
    // forever; a partial write leaves the rest for the next round.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool PosixPlatform::FlushToDisk(FileId file) { return SyncDescriptor(Descriptor(file)) == 0; }

bool PosixPlatform::CloseFile(FileId file) { return ::close(Descriptor(file)) == 0; }

bool PosixPlatform::RemoveFile(const std::string& name) {
  return ::unlink(ToPosixPath(name).c_str()) == 0;
}

bool PosixPlatform::PutInPlace(const std::string& source, const std::string& target) {
  const std::string to = ToPosixPath(target);
  // Checked before the move, so a read-only target is left alone even though the move could
  // replace it.
  if (IsWriteProtected(to)) return false;
#ifdef _WIN32
  return ::MoveFileExA(ToPosixPath(source).c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(ToPosixPath(source).c_str(), to.c_str()) == 0;
#endif
}

bool PosixPlatform::CreateIfMissing(const std::string& name) {
  // O_CREAT without O_EXCL or O_TRUNC: an existing file is opened read-only and left unchanged,
  // and a missing one is created empty.
  const int fd = ::open(ToPosixPath(name).c_str(), O_RDONLY | O_CREAT | kOpenFlags, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string PosixPlatform::FormatLocaleDateTime(double oleDate) {
  return FormatOleDateDayFirst(oleDate);
}

PosixPlatform& NativePosixPlatform() {
  static PosixPlatform platform;
  return platform;
}

Platform& NativePlatform() { return NativePosixPlatform(); }

}  // namespace kvaro
