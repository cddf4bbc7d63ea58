// The parts of the results folder that both systems' ways of writing it
// share: where the target is, which folders may be replaced, and the
// folder's own state, for output_folder*.cpp alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/checker/output_folder.h"

namespace kvaro::checker::output {

inline constexpr const char* kMarkerText =
    "kvaro-check results: this folder is replaced by each run\n";

// Where the target is: its parent folder and its own name.
struct Place {
  std::string parent, name;
};

// The target's place; nothing, with `error`, for a target that names no
// folder of its own.
std::optional<Place> Split(std::string target, std::string& error);

// A folder this program made beside `name` and left by a run that died:
// NAME.partial-PID or NAME.old-PID.
bool LeftByARun(const std::string& entry, const std::string& name);

// Whether an existing folder holding `entries` may be replaced: it is empty,
// it is marked as results, or it holds only what a run writes (results
// written before the marker).
bool Replaceable(const std::vector<std::string>& entries, bool marked);

// Why a folder that is none of those is left as it is.
std::string Refusal(const std::string& target);

// This process's number, for the names of its folders.
std::string Pid();

// The system's way of writing the folder: OutputFolder's steps.
class FolderWriter {
 public:
  virtual ~FolderWriter() = default;
  virtual bool Start(std::string& error) = 0;
  virtual bool MakeFolder(const std::string& name, std::string& error) = 0;
  virtual bool Write(const std::string& path, const OutputFolder::Chunks& chunks,
                     std::string& error) = 0;
  virtual bool Finish(std::string& error) = 0;
};

// The writer of this system for `target` (as the user gave it) at `place`.
std::unique_ptr<FolderWriter> SystemWriter(const std::string& target, const Place& place);

}  // namespace kvaro::checker::output
