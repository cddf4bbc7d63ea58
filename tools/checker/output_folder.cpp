/*
 * Prepares and fills a results folder that replaces the previous one whole. Split turns the --out
 * target into its parent and name. Start builds the system writer for that place, starts it and
 * writes the results marker first. Write and MakeFolder pass through to the writer, and Finish has
 * it put the new folder in place. The helpers in the output namespace decide what a target folder
 * may hold and name the folders a run leaves beside it.
 */
#include "tools/checker/output_folder.h"

#include <filesystem>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/ascii.h"
#include "tools/checker/output_folder_parts.h"
#include "tools/readers/file_text.h"

namespace kvaro::checker {
namespace output {

namespace fs = std::filesystem;

std::optional<Place> Split(std::string target, std::string& error) {
  while (target.size() > 1 && (target.back() == '/' || target.back() == '\\')) target.pop_back();
  const fs::path path = readers::FsPath(target);
  const std::string parent = readers::Utf8(path.parent_path());
  // A bare name has an empty parent, which becomes ".": "res" gives "." and "res".
  Place place{parent.empty() ? std::string(".") : parent, readers::Utf8(path.filename())};
  if (place.name.empty() || place.name == "." || place.name == "..") {
    error = "--out " + target + " does not name a folder of its own";
    return std::nullopt;
  }
  return place;
}

// A folder this program made beside `name` and left by a run that died:
// NAME.partial-PID or NAME.old-PID.
bool LeftByARun(const std::string& entry, const std::string& name) {
  const std::string_view e = entry;
  // The entry must be longer than the name and start with it.
  if (e.size() <= name.size() || e.substr(0, name.size()) != name) return false;
  for (const std::string_view tail : {".partial-", ".old-"}) {
    const std::string_view rest = e.substr(name.size());
    // At least one character must follow the tail, and AllDigits must accept the rest: with name
    // "res", "res.partial-123" matches, but "res.old-" does not.
    if (rest.size() > tail.size() && rest.substr(0, tail.size()) == tail &&
        AllDigits(rest.substr(tail.size())))
      return true;
  }
  return false;
}

// Whether an existing folder holding `entries` may be replaced: it is empty,
// it is marked as results, or it holds only what a run writes (results
// written before the marker).
bool Replaceable(const std::vector<std::string>& entries, bool marked) {
  // An empty folder, or one that holds the marker, may always be replaced.
  if (entries.empty() || marked) return true;
  static const std::set<std::string> kWritten = {"qsos.csv", "results.csv", "results.html",
                                                 "errors.txt", "ubn"};
  bool results = false;
  for (const std::string& e : entries) {
    if (kWritten.count(e) == 0) return false;
    // Only a run's own files are allowed, and results.csv must be among them: {"results.csv",
    // "ubn"} passes, {"ubn"} alone does not, and any other name refuses the folder.
    results = results || e == "results.csv";
  }
  return results;
}

std::string Refusal(const std::string& target) {
  return target +
         " is not empty and holds no kvaro-check results; it is left as it is (give a "
         "new or empty folder, or one a previous run wrote)";
}

// The process id in decimal, the digits that LeftByARun looks for after its tails.
std::string Pid() {
#ifdef _WIN32
  return std::to_string(::GetCurrentProcessId());
#else
  return std::to_string(::getpid());
#endif
}

}  // namespace output

using namespace output;

struct OutputFolder::Impl {
  std::unique_ptr<FolderWriter> writer;
};

OutputFolder::OutputFolder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OutputFolder::~OutputFolder() = default;

std::unique_ptr<OutputFolder> OutputFolder::Start(const std::string& target, std::string& error) {
  const std::optional<Place> place = Split(target, error);
  if (!place) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->writer = SystemWriter(target, *place);
  // If the writer fails to start, the Impl and its writer are released here and nullptr is
  // returned, with error set by the writer.
  if (!impl->writer->Start(error)) return nullptr;
  std::unique_ptr<OutputFolder> folder(new OutputFolder(std::move(impl)));
  // The marker goes in first, so the folder that Finish puts in place carries it and a later run
  // may replace it.
  if (!folder->Write(kResultsMarker, kMarkerText, error)) return nullptr;
  return folder;
}

bool OutputFolder::MakeFolder(const std::string& name, std::string& error) {
  return impl_->writer->MakeFolder(name, error);
}

bool OutputFolder::Write(const std::string& path, const std::string& text, std::string& error) {
  // The whole text is given as one chunk; on the next call the callback returns false, which ends
  // the file.
  bool given = false;
  return impl_->writer->Write(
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
  return impl_->writer->Write(path, chunks, error);
}

bool OutputFolder::Finish(std::string& error) { return impl_->writer->Finish(error); }

}  // namespace kvaro::checker
