#include "tools/checker/output_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/ascii.h"
#include "tools/program/file_safety.h"
#include "tools/readers/file_text.h"

namespace kvaro::checker {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarkerText = "kvaro-check results: this folder is replaced by each run\n";

// Where the target is: its parent folder and its own name.
struct Place {
  std::string parent, name;
};

std::optional<Place> Split(std::string target, std::string& error) {
  while (target.size() > 1 && (target.back() == '/' || target.back() == '\\')) target.pop_back();
  const fs::path path = readers::FsPath(target);
  Place place{readers::Utf8(path.parent_path()), readers::Utf8(path.filename())};
  if (place.parent.empty()) place.parent = ".";
  if (place.name.empty() || place.name == "." || place.name == "..") {
    error = "--out " + target + " does not name a folder of its own";
    return std::nullopt;
  }
  return place;
}

// A folder this program made beside `name` and left by a run that died:
// NAME.partial-PID or NAME.old-PID.
bool LeftByARun(const std::string& entry, const std::string& name) {
  for (const std::string tail : {".partial-", ".old-"}) {
    const std::string head = name + tail;
    if (entry.size() > head.size() && entry.compare(0, head.size(), head) == 0 &&
        AllDigits(entry.substr(head.size()))) {
      return true;
    }
  }
  return false;
}

// Whether an existing folder holding `entries` may be replaced: it is empty,
// it is marked as results, or it holds only what a run writes (results
// written before the marker).
bool Replaceable(const std::vector<std::string>& entries, bool marked) {
  if (entries.empty() || marked) return true;
  static const std::set<std::string> kWritten = {"qsos.csv", "results.csv", "results.html",
                                                 "errors.txt", "ubn"};
  bool results = false;
  for (const std::string& e : entries) {
    if (kWritten.count(e) == 0) return false;
    results = results || e == "results.csv";
  }
  return results;
}

std::string Refusal(const std::string& target) {
  return target +
         " is not empty and holds no kvaro-check results; it is left as it is (give a "
         "new or empty folder, or one a previous run wrote)";
}

std::string Reason(int number) { return std::strerror(number); }

std::string Pid() {
#ifdef _WIN32
  return std::to_string(::GetCurrentProcessId());
#else
  return std::to_string(::getpid());
#endif
}

}  // namespace

#ifndef _WIN32

// POSIX: every name is opened relative to the parent folder's descriptor,
// never following a link, and the lock is the tools' lock file TARGET.lock.
struct OutputFolder::Impl {
  std::string target;  // as the user gave it, for messages
  Place place;
  std::string lockName, partialName, oldName;
  int parentFd = -1, partialFd = -1;
  program::FolderLock lock;
  std::map<std::string, int> folders;  // the new folder's subfolders
  // The files written, by their folder ("" for the new folder itself), to
  // be made durable before the swap.
  std::map<std::string, std::vector<std::string>> written;
  bool finished = false;

  ~Impl() {
    for (const auto& [name, fd] : folders) ::close(fd);
    if (partialFd >= 0) ::close(partialFd);
    if (!finished && !partialName.empty()) RemoveTree(parentFd, partialName, 0);
    if (parentFd >= 0) ::close(parentFd);
  }

  std::string Shown(const std::string& name) const {
    return place.parent == "." && target.find('/') == std::string::npos
               ? name
               : (fs::path(place.parent) / name).string();
  }
  bool Fail(std::string& error, const std::string& what, const std::string& name, int number) {
    error = what + " " + Shown(name) + ": " + Reason(number);
    return false;
  }

  // Removes `name` in `at` and all below it; a link is removed, never followed.
  static bool RemoveTree(int at, const std::string& name, int depth) {
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(at, name.c_str(), 0) == 0;
    if (depth > 64) return false;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::optional<std::vector<std::string>> entries = List(fd);
    bool removed = entries.has_value();
    for (const std::string& e : entries.value_or(std::vector<std::string>{}))
      removed = RemoveTree(fd, e, depth + 1) && removed;
    ::close(fd);
    return removed && ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0;
  }

  // The names in the folder `fd` (which stays open).
  static std::optional<std::vector<std::string>> List(int fd) {
    const int copy = ::dup(fd);
    if (copy < 0) return std::nullopt;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
      ::close(copy);
      return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    for (const dirent* e; (e = ::readdir(dir)) != nullptr; errno = 0) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    const int number = errno;
    ::closedir(dir);
    if (number != 0) {
      errno = number;
      return std::nullopt;
    }
    return names;
  }

  bool Lock(std::string& error) {
    lockName = place.name + ".lock";
    std::string why;
    switch (lock.AcquireFile((fs::path(place.parent) / lockName).string(), why)) {
      case program::LockResult::Held:
        return true;
      case program::LockResult::Busy:
        error = target + " is busy: another kvaro-check is writing it (" + Shown(lockName) + ")";
        return false;
      case program::LockResult::Failed:
        break;
    }
    error = "cannot lock " + Shown(lockName) + ": " + why;
    return false;
  }

  // Whether the target may be replaced; `exists` tells whether there is one.
  bool CheckTarget(bool& exists, std::string& error) {
    struct stat st {};
    exists = false;
    if (::fstatat(parentFd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return true;
      return Fail(error, "cannot look at", place.name, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      error = target + " is a symbolic link; give the folder itself";
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      error = target + " is not a folder";
      return false;
    }
    const int fd =
        ::openat(parentFd, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open", place.name, errno);
    const std::optional<std::vector<std::string>> entries = List(fd);
    const int listed = errno;
    struct stat marker {};
    const bool marked =
        ::fstatat(fd, kResultsMarker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode);
    ::close(fd);
    if (!entries) return Fail(error, "cannot read", place.name, listed);
    if (!Replaceable(*entries, marked)) {
      error = Refusal(target);
      return false;
    }
    exists = true;
    return true;
  }

  bool Start(std::string& error) {
    std::error_code ec;
    fs::create_directories(place.parent, ec);
    parentFd = ::open(place.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
      error = "cannot open " + place.parent + ": " + Reason(errno);
      return false;
    }
    if (!Lock(error)) return false;
    bool exists = false;
    if (!CheckTarget(exists, error)) return false;
    // What an earlier run that died left beside the target.
    if (const auto entries = List(parentFd)) {
      for (const std::string& e : *entries) {
        if (LeftByARun(e, place.name)) RemoveTree(parentFd, e, 0);
      }
    }
    const std::string name = place.name + ".partial-" + Pid();
    if (::mkdirat(parentFd, name.c_str(), 0777) != 0)
      return Fail(error, "cannot make the folder", name, errno);
    partialName = name;
    partialFd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (partialFd < 0) return Fail(error, "cannot open", name, errno);
    return true;
  }

  bool MakeFolder(const std::string& name, std::string& error) {
    const std::string shown = place.name + "/" + name;
    if (::mkdirat(partialFd, name.c_str(), 0777) != 0)
      return Fail(error, "cannot make the folder", shown, errno);
    const int fd =
        ::openat(partialFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open", shown, errno);
    folders[name] = fd;
    return true;
  }

  bool Write(const std::string& path, const Chunks& chunks, std::string& error) {
    const std::string shown = place.name + "/" + path;
    const std::size_t slash = path.find('/');
    int at = partialFd;
    if (slash != std::string::npos) {
      const auto it = folders.find(path.substr(0, slash));
      if (it == folders.end()) return Fail(error, "cannot write", shown, ENOENT);
      at = it->second;
    }
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!program::WriteNewFileAt(at, file, chunks))
      return Fail(error, "cannot write", shown, errno);
    // The data reach the disk before the swap (Finish).
    written[slash == std::string::npos ? std::string() : path.substr(0, slash)].push_back(file);
    return true;
  }

  bool Finish(std::string& error) {
    // Every file written, then its folder, on the disk: each file's own
    // data, not the whole file system's.
    for (const auto& [folder, files] : written) {
      const int at = folder.empty() ? partialFd : folders.at(folder);
      if (!folder.empty() && !program::SyncToDisk(at, files))
        return Fail(error, "cannot write", place.name + "/" + folder, errno);
    }
    if (!program::SyncToDisk(partialFd, written[std::string()]))
      return Fail(error, "cannot write", partialName, errno);
    for (auto& [name, fd] : folders) {
      ::close(fd);
      fd = -1;
    }
    folders.clear();
    ::close(partialFd);
    partialFd = -1;
    // The target may have changed while the logs were checked.
    bool exists = false;
    if (!CheckTarget(exists, error)) return false;
    const std::string old = place.name + ".old-" + Pid();
    if (exists && ::renameat(parentFd, place.name.c_str(), parentFd, old.c_str()) != 0)
      return Fail(error, "cannot move away the previous results", place.name, errno);
    if (::renameat(parentFd, partialName.c_str(), parentFd, place.name.c_str()) != 0) {
      const int number = errno;
      if (exists) ::renameat(parentFd, old.c_str(), parentFd, place.name.c_str());
      return Fail(error, "cannot put the results in place as", place.name, number);
    }
    finished = true;
    ::fsync(parentFd);
    // Left behind only if it cannot be removed; the next run removes it.
    if (exists) RemoveTree(parentFd, old, 0);
    return true;
  }
};

#else

// Windows: std::filesystem, with the lock an exclusively opened file that
// is deleted when the run ends, however it ends.
struct OutputFolder::Impl {
  std::string target;
  Place place;
  fs::path parent, partial;
  program::FolderLock lock;
  bool finished = false;

  ~Impl() {
    std::error_code ec;
    if (!finished && !partial.empty()) fs::remove_all(partial, ec);
  }

  bool Fail(std::string& error, const std::string& what, const std::string& name,
            const std::string& reason) {
    error = what + " " + readers::Utf8(parent / readers::FsPath(name)) + ": " + reason;
    return false;
  }

  bool CheckTarget(bool& exists, std::string& error) {
    std::error_code ec;
    const fs::path path = parent / readers::FsPath(place.name);
    const fs::file_status status = fs::symlink_status(path, ec);
    exists = false;
    if (status.type() == fs::file_type::not_found) return true;
    if (ec) return Fail(error, "cannot look at", place.name, ec.message());
    if (status.type() == fs::file_type::symlink) {
      error = target + " is a symbolic link; give the folder itself";
      return false;
    }
    if (status.type() != fs::file_type::directory) {
      error = target + " is not a folder";
      return false;
    }
    std::vector<std::string> entries;
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      entries.push_back(readers::Utf8(it->path().filename()));
    }
    if (ec) return Fail(error, "cannot read", place.name, ec.message());
    if (!Replaceable(entries, fs::is_regular_file(fs::symlink_status(path / kResultsMarker, ec)))) {
      error = Refusal(target);
      return false;
    }
    exists = true;
    return true;
  }

  bool Start(std::string& error) {
    std::error_code ec;
    parent = readers::FsPath(place.parent);
    fs::create_directories(parent, ec);
    const fs::path lockPath = parent / readers::FsPath(place.name + ".lock");
    std::string why;
    switch (lock.AcquireFile(readers::Utf8(lockPath), why)) {
      case program::LockResult::Held:
        break;
      case program::LockResult::Busy:
        error = target + " is busy: another kvaro-check is writing it (" + readers::Utf8(lockPath) +
                ")";
        return false;
      case program::LockResult::Failed:
        return Fail(error, "cannot lock", place.name + ".lock", why);
    }
    bool exists = false;
    if (!CheckTarget(exists, error)) return false;
    for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      std::error_code ignored;
      if (LeftByARun(readers::Utf8(it->path().filename()), place.name))
        fs::remove_all(it->path(), ignored);
    }
    const fs::path path = parent / readers::FsPath(place.name + ".partial-" + Pid());
    if (!fs::create_directory(path, ec) || ec) {
      return Fail(error, "cannot make the folder", readers::Utf8(path.filename()),
                  ec ? ec.message() : "it exists");
    }
    partial = path;
    return true;
  }

  bool MakeFolder(const std::string& name, std::string& error) {
    std::error_code ec;
    if (!fs::create_directory(partial / readers::FsPath(name), ec) || ec)
      return Fail(error, "cannot make the folder", place.name + "/" + name, ec.message());
    return true;
  }

  bool Write(const std::string& path, const Chunks& chunks, std::string& error) {
    // Written whole and flushed to the disk, before the swap.
    std::string why;
    if (!program::WriteNewFile((partial / readers::FsPath(path)).wstring(), chunks, why))
      return Fail(error, "cannot write", place.name + "/" + path, why);
    return true;
  }

  bool Finish(std::string& error) {
    bool exists = false;
    if (!CheckTarget(exists, error)) return false;
    std::error_code ec;
    const fs::path path = parent / readers::FsPath(place.name),
                   old = parent / readers::FsPath(place.name + ".old-" + Pid());
    if (exists) fs::rename(path, old, ec);
    if (ec) return Fail(error, "cannot move away the previous results", place.name, ec.message());
    fs::rename(partial, path, ec);
    if (ec) {
      std::error_code ignored;
      if (exists) fs::rename(old, path, ignored);
      return Fail(error, "cannot put the results in place as", place.name, ec.message());
    }
    finished = true;
    if (exists) fs::remove_all(old, ec);  // symbolic links are removed, not followed
    return true;
  }
};

#endif

OutputFolder::OutputFolder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OutputFolder::~OutputFolder() = default;

std::unique_ptr<OutputFolder> OutputFolder::Start(const std::string& target, std::string& error) {
  const std::optional<Place> place = Split(target, error);
  if (!place) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->target = target;
  impl->place = *place;
  if (!impl->Start(error)) return nullptr;
  std::unique_ptr<OutputFolder> folder(new OutputFolder(std::move(impl)));
  if (!folder->Write(kResultsMarker, kMarkerText, error)) return nullptr;
  return folder;
}

bool OutputFolder::MakeFolder(const std::string& name, std::string& error) {
  return impl_->MakeFolder(name, error);
}

bool OutputFolder::Write(const std::string& path, const std::string& text, std::string& error) {
  bool given = false;
  return impl_->Write(
      path,
      [&](std::string& chunk) {
        if (given) return false;
        chunk = text;
        given = true;
        return true;
      },
      error);
}

bool OutputFolder::Write(const std::string& path, const Chunks& chunks, std::string& error) {
  return impl_->Write(path, chunks, error);
}

bool OutputFolder::Finish(std::string& error) { return impl_->Finish(error); }

}  // namespace kvaro::checker
