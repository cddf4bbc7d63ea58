// The results folder on Windows: std::filesystem, with the lock an
// exclusively opened file that is deleted when the run ends, however it ends.
#ifdef _WIN32

#include <windows.h>

#include <filesystem>
#include <vector>

#include "tools/checker/output_folder.h"
#include "tools/checker/output_folder_parts.h"
#include "tools/program/file_safety.h"
#include "tools/readers/file_text.h"

namespace kvaro::checker {

using namespace output;

namespace {

namespace fs = std::filesystem;

}  // namespace

// Windows: std::filesystem, with the lock an exclusively opened file that
// is deleted when the run ends, however it ends.
class SystemFolder final : public FolderWriter {
 public:
  std::string target;
  Place place;
  // Start sets these: parent from place.parent, and partial only once its folder was made, so the
  // destructor never removes a folder this run did not make.
  fs::path parent, partial;
  program::FolderLock lock;
  bool finished = false;

  // A run that ends before Finish's swap removes its partial folder. Errors are ignored, and
  // whatever stays is removed by the next run's Start.
  ~SystemFolder() override {
    std::error_code ec;
    if (!finished && !partial.empty()) fs::remove_all(partial, ec);
  }

  // Puts the failing path (under parent) and the reason into `error`, then returns false, so a
  // step can end with return Fail(...).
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
    // A missing target is tested before `ec`, so it counts as nothing to replace rather than as an
    // error.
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
    // The listing uses increment(ec), so a read error ends the loop and is reported below instead
    // of throwing.
    std::vector<std::string> entries;
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      entries.push_back(readers::Utf8(it->path().filename()));
    }
    if (ec) return Fail(error, "cannot read", place.name, ec.message());
    // The marker counts only when it is a regular file, found without following a link.
    if (!Replaceable(entries, fs::is_regular_file(fs::symlink_status(path / kResultsMarker, ec)))) {
      error = Refusal(target);
      return false;
    }
    exists = true;
    return true;
  }

  // The lock is taken before the leftovers are removed, so only the run that holds it clears the
  // NAME.partial-PID and NAME.old-PID folders.
  bool Start(std::string& error) override {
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
    // create_directory returns false with no error when the folder already exists, hence the
    // second reason.
    if (!fs::create_directory(path, ec) || ec) {
      return Fail(error, "cannot make the folder", readers::Utf8(path.filename()),
                  ec ? ec.message() : "it exists");
    }
    partial = path;
    return true;
  }

  bool MakeFolder(const std::string& name, std::string& error) override {
    std::error_code ec;
    if (!fs::create_directory(partial / readers::FsPath(name), ec) || ec)
      return Fail(error, "cannot make the folder", place.name + "/" + name, ec.message());
    return true;
  }

  bool Write(const std::string& path, const OutputFolder::Chunks& chunks,
             std::string& error) override {
    // Written whole and flushed to the disk, before the swap.
    std::string why;
    // `path` may name a file in a subfolder that MakeFolder made, as SUB/FILE.
    if (!program::WriteNewFile((partial / readers::FsPath(path)).wstring(), chunks, why))
      return Fail(error, "cannot write", place.name + "/" + path, why);
    return true;
  }

  bool Finish(std::string& error) override {
    bool exists = false;
    // The target is checked again, since it may have changed since Start.
    if (!CheckTarget(exists, error)) return false;
    std::error_code ec;
    const fs::path path = parent / readers::FsPath(place.name),
                   old = parent / readers::FsPath(place.name + ".old-" + Pid());
    // `ec` stays clear when there is no target to move aside, so the test below fails only on a
    // failed move.
    if (exists) fs::rename(path, old, ec);
    if (ec) return Fail(error, "cannot move away the previous results", place.name, ec.message());
    fs::rename(partial, path, ec);
    if (ec) {
      std::error_code ignored;
      // If the results cannot be put in place, the previous ones are moved back, with errors
      // ignored.
      if (exists) fs::rename(old, path, ignored);
      return Fail(error, "cannot put the results in place as", place.name, ec.message());
    }
    // From here the partial folder is the target, so the destructor must not remove it.
    finished = true;
    // An old folder that cannot be removed still counts as success; the next run's Start removes
    // it.
    if (exists) fs::remove_all(old, ec);  // symbolic links are removed, not followed
    return true;
  }
};

// Only records where the target is; nothing on disk is touched until Start.
std::unique_ptr<FolderWriter> output::SystemWriter(const std::string& target, const Place& place) {
  auto folder = std::make_unique<SystemFolder>();
  folder->target = target;
  folder->place = place;
  return folder;
}

}  // namespace kvaro::checker

#endif
