#include "platform/file_writing.h"

namespace kvaro {
namespace {

// How many names beside the target are tried before the write gives up.
constexpr int kTemporaryNames = 100;

// The new file until it has taken the target's place: a write that stops
// half way, by a failure or an exception, closes and removes it.
class TemporaryFile {
 public:
  TemporaryFile(Platform& platform, std::string name, FileId file)
      : platform_(platform), name_(std::move(name)), file_(file) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    try {
      if (open_) platform_.CloseFile(file_);
      if (!placed_) platform_.RemoveFile(name_);
    } catch (...) {
      // Nothing more can be done for it; the caller reports the failure.
    }
  }

  bool Write(std::string_view bytes) {
    return platform_.WriteToFile(file_, bytes) && platform_.FlushToDisk(file_);
  }
  bool Close() {
    open_ = false;
    return platform_.CloseFile(file_);
  }
  bool PutInPlaceOf(const std::string& target) {
    return placed_ = platform_.PutInPlace(name_, target);
  }

 private:
  Platform& platform_;
  std::string name_;
  FileId file_;
  bool open_ = true;
  bool placed_ = false;
};

}  // namespace

bool ReplaceWholeFile(Platform& platform, const std::string& name, std::string_view bytes) {
  for (int n = 1; n <= kTemporaryNames; ++n) {
    std::string temporary = name + "." + std::to_string(n) + ".tmp";
    const NewFile created = platform.CreateNewFile(temporary);
    if (created.status == NewFile::Exists) continue;  // someone's file: left alone
    if (created.status == NewFile::Failed) return false;
    TemporaryFile file(platform, std::move(temporary), created.file);
    bool ok = file.Write(bytes);
    ok = file.Close() && ok;
    return ok && file.PutInPlaceOf(name);
  }
  return false;
}

}  // namespace kvaro
