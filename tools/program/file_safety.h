// The file operations of the tools that depend on the operating system, in
// one place: locks for the runs that write a folder, new files written whole,
// their data made durable, and a file replaced whole or not at all. Every
// tool's writing goes through these: the scorer's outputs, the checker's
// results folder (and so the robot's checks). Durable means fsync of the
// files written and of their folders, never of the whole file system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvaro::program {

enum class LockResult { Held, Busy, Failed };

// An exclusive lock, held from Acquire until the object goes. Advisory: it
// keeps out the other runs that ask for it, not other programs. POSIX:
// flock; Windows: a file no other handle may share, deleted when closed.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // The folder itself, without waiting: Busy when another run holds it,
  // Failed (with the system's reason in `why`) when it cannot be locked.
  // Nothing is created in the folder on POSIX; on Windows KVARO.lock is,
  // while the lock is held.
  LockResult Acquire(const std::string& folder, std::string& why);
  // A lock file of its own beside what a run writes (TARGET.lock): created
  // when missing, refused when it is a link or no plain file, removed when
  // the lock goes.
  LockResult AcquireFile(const std::string& path, std::string& why);

 private:
  void Release();
  std::intptr_t handle_ = -1;
  std::string file_;  // the lock file to remove on release (POSIX)
};

// The parts of a file, in order: next(text) puts the next part in `text` and
// returns true, or returns false when none is left.
using Chunks = std::function<bool(std::string& text)>;

// The system's reason for an error number ("No space left on device").
std::string SystemReason(int error);

#ifdef _WIN32
// A new file written whole and flushed to the disk: created only where
// nothing of that name is, every write checked. False, with the system's
// reason in `why`, when any step fails; the file is then removed.
bool WriteNewFile(const std::wstring& path, const Chunks& chunks, std::string& why);
#else
// A new file `name` of the open folder `folder` written whole: created only
// where nothing of that name is, never through a link, every write checked.
// Its data reach the disk with SyncToDisk. False, with errno set, when a
// step fails.
bool WriteNewFileAt(int folder, const std::string& name, const Chunks& chunks);
// Renames `from` to `to` (in the same folder) and makes the folder's entry
// durable: a file written and synced elsewhere put in its place. False, with
// the system's reason in `why`, when it cannot be renamed.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& why);
// The files `names` of the open folder `folder` on the disk (fsync of each,
// several at once: the file system commits them together), then the folder
// itself. False, with errno set, when one cannot be.
bool SyncToDisk(int folder, const std::vector<std::string>& names);
#endif

// Makes `bytes` the whole content of `path`: they go to a new file beside
// it, which takes the old file's place only once it is written and on the
// disk, and the folder's entry is made durable too. On failure the old file
// is as it was, the new one is gone, and `why` holds the system's reason.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& why);

}  // namespace kvaro::program
