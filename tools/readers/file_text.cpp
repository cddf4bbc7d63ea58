#include "tools/readers/file_text.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvaro::readers {

std::string SizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::filesystem::path FsPath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#else
  return std::filesystem::path(utf8);
#endif
}

std::string Utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
#else
  return path.string();
#endif
}

std::string DefaultListFile(const std::string& debianPath) {
#ifdef _WIN32
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (n == 0) return std::filesystem::path(debianPath).filename().string();
    if (n < program.size()) {
      program.resize(n);
      break;
    }
    program.resize(2 * program.size());
  }
  return Utf8(std::filesystem::path(program).parent_path() /
              std::filesystem::path(debianPath).filename());
#else
  return debianPath;
#endif
}

const char* FileKind(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "";
  }
}

namespace {

std::string NotRegular(std::filesystem::file_type type) {
  const std::string kind = FileKind(type);
  return kind.empty() ? "not a regular file" : "not a regular file but " + kind;
}

std::string TooLarge(std::size_t maxBytes) {
  return "larger than the limit of " + SizeText(maxBytes);
}

#ifndef _WIN32
// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::filesystem::file_type TypeOf(mode_t mode) {
  using std::filesystem::file_type;
  if (S_ISFIFO(mode)) return file_type::fifo;
  if (S_ISCHR(mode)) return file_type::character;
  if (S_ISBLK(mode)) return file_type::block;
  if (S_ISSOCK(mode)) return file_type::socket;
  return file_type::unknown;
}
#endif

}  // namespace

std::optional<std::string> ReadFileText(const std::string& path, std::string* why,
                                        std::size_t maxBytes) {
  const auto refuse = [why](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
#ifdef _WIN32
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(FsPath(path), ec);
  if (status.type() == fs::file_type::not_found) return refuse("no such file");
  if (status.type() == fs::file_type::directory) return refuse("a folder, not a file");
  if (status.type() != fs::file_type::regular) return refuse(NotRegular(status.type()));
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) return refuse("cannot be opened");
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxBytes) return refuse(TooLarge(maxBytes));
  }
  if (in.bad()) return refuse("cannot be read");
  return text;
#else
  // Opened without waiting (a FIFO would wait for a writer), then judged by
  // what was opened, not by its name, which may since name something else.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return refuse("no such file");
    return refuse(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return refuse("a folder, not a file");
  if (!S_ISREG(st.st_mode)) return refuse(NotRegular(TypeOf(st.st_mode)));
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
    return refuse(TooLarge(maxBytes));
  std::string text;
  try {
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return refuse(std::strerror(errno));
      }
      if (n == 0) break;
      // A file that grew while it was read is held to the same limit.
      if (static_cast<std::size_t>(n) > maxBytes - text.size()) return refuse(TooLarge(maxBytes));
      text.append(buffer, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    return refuse("too large to be held in memory");
  }
  return text;
#endif
}

}  // namespace kvaro::readers
