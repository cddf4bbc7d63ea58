// The results folder on POSIX: every name opened relative to the parent
// folder's descriptor, never following a link.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "tools/checker/output_folder.h"
#include "tools/checker/output_folder_parts.h"
#include "tools/program/file_safety.h"

namespace kvaro::checker {

using namespace output;

namespace {

namespace fs = std::filesystem;

std::string Reason(int number) { return std::strerror(number); }

}  // namespace

// POSIX: every name is opened relative to the parent folder's descriptor,
// never following a link, and the lock is the tools' lock file TARGET.lock.
class SystemFolder final : public FolderWriter {
 public:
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

  ~SystemFolder() override {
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

  bool Start(std::string& error) override {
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

  bool MakeFolder(const std::string& name, std::string& error) override {
    const std::string shown = place.name + "/" + name;
    if (::mkdirat(partialFd, name.c_str(), 0777) != 0)
      return Fail(error, "cannot make the folder", shown, errno);
    const int fd =
        ::openat(partialFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open", shown, errno);
    folders[name] = fd;
    return true;
  }

  bool Write(const std::string& path, const OutputFolder::Chunks& chunks,
             std::string& error) override {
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

  bool Finish(std::string& error) override {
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

std::unique_ptr<FolderWriter> output::SystemWriter(const std::string& target, const Place& place) {
  auto folder = std::make_unique<SystemFolder>();
  folder->target = target;
  folder->place = place;
  return folder;
}

}  // namespace kvaro::checker

#endif
