// A results folder that is written beside its place and put there whole.
//
// The run takes a lock beside the target (TARGET.lock), writes every file
// into a new folder of its own in the target's parent (TARGET.partial-PID),
// and only when every file is complete swaps it in: the previous results
// folder is renamed away (TARGET.old-PID), the new one renamed in, and the
// old one removed without following any link. A target that exists must be
// a folder that is empty or holds kvaro-check's results (the marker file
// kResultsMarker, or only the files a run writes); anything else is left as
// it is. No link is followed inside the folders the run makes, and none
// named as the target itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kvaro::checker {

// The file that marks a folder as kvaro-check's results.
inline constexpr const char* kResultsMarker = ".kvaro-check";

class OutputFolder {
 public:
  // Locks `target` and makes the new folder beside it; nullptr with `error`
  // set (one line, with the file and the system's reason) when the target is
  // busy, is not ours to replace, or cannot be prepared.
  static std::unique_ptr<OutputFolder> Start(const std::string& target, std::string& error);

  // An unfinished new folder is removed; the lock is released.
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Makes a subfolder `name` of the new folder (one level, no separators).
  bool MakeFolder(const std::string& name, std::string& error);
  // Writes a new file `path` ("NAME" or "FOLDER/NAME") of the new folder;
  // every write is checked, the file's data reach the disk.
  bool Write(const std::string& path, const std::string& text, std::string& error);
  // The same, for a file too large to be made at once: `chunks(text)` gives
  // the next part in `text` and returns true, or false when none is left.
  using Chunks = std::function<bool(std::string& text)>;
  bool Write(const std::string& path, const Chunks& chunks, std::string& error);
  // Puts the new folder in the target's place, replacing the previous
  // results as a whole.
  bool Finish(std::string& error);

 private:
  struct Impl;
  explicit OutputFolder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvaro::checker
