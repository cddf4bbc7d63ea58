// The one seam between the portable core and the operating system. Every call
// the plug-in makes to the platform goes through this interface, so that tests
// can watch the calls or make them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace kvaro {

// Who owns a message box.
enum class BoxOwner {
  None,          // no owner window
  ActiveWindow,  // the host's active window, or none when it has none
};

// The icon of a message box; every box has one OK button.
enum class MessageIcon {
  None,
  Information,
};

// An open file that the platform created; only the platform knows what the
// number stands for.
struct FileId {
  std::intptr_t value = -1;
};

// What reading a whole file found.
struct FileRead {
  enum Status {
    Read,     // `bytes` is the whole file
    Missing,  // there is no such file
    Failed,  // it is there but could not be read to its end: `bytes` holds what came before the failure
  };
  Status status = Missing;
  std::string bytes;
};

// What creating a new file found.
struct NewFile {
  enum Status {
    Created,  // `file` is open for writing
    Exists,   // a file or folder of that name is there already, and stays as it was
    Failed,
  };
  Status status = Failed;
  FileId file;
};

// A profile value is read into a buffer of 10000 characters, so at most 9999
// of them come back.
inline constexpr std::size_t kProfileBufferSize = 10000;
inline constexpr std::size_t kProfileValueMax = kProfileBufferSize - 1;

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a modal message box with an OK button and returns when it is closed.
  // A null caption leaves the platform's default caption.
  virtual void ShowMessage(const std::string& text, const char* caption, MessageIcon icon,
                           BoxOwner owner) = 0;

  // Starts a program shown normally. Whether it started is not reported.
  virtual void StartProgram(const std::string& commandLine) = 0;

  // The value of `key` in `section` of the profile file `file` (named as for
  // WriteProfileString), or `fallback` when the file, the section or the key
  // is missing. Either is cut to kProfileValueMax characters.
  virtual std::string ReadProfileString(const std::string& section, const std::string& key,
                                        const std::string& fallback, const std::string& file) = 0;

  // Stores `value` under `key` in `section` of the profile file `file`, a path
  // relative to the current directory with backslashes as separators. Creates
  // the file and the section when missing, never a directory. Returns whether
  // the value was stored.
  virtual bool WriteProfileString(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& file) = 0;

  // Runs the modal dialog built from the resource template `templateId`,
  // owned by the host's active window, and returns kDialogOk, kDialogCancel
  // (Cancel, Escape or the close box) or kDialogFailed.
  virtual int RunModalDialog(int templateId, DialogHandler& handler) = 0;

  // Files. A name is relative to the current directory, with backslashes
  // as separators, as the host names files. Nothing here ever creates a
  // directory. Each call's result says whether it did what it says.

  // The whole file, byte for byte.
  virtual FileRead ReadWholeFile(const std::string& name) = 0;
  // Creates the file, open for writing, only when nothing of that name is
  // there: an existing file is never opened, let alone truncated.
  virtual NewFile CreateNewFile(const std::string& name) = 0;
  virtual bool WriteToFile(FileId file, std::string_view bytes) = 0;
  // Writes the file's data through to the disk.
  virtual bool FlushToDisk(FileId file) = 0;
  // Closes the file; the id is gone afterwards, whatever the result.
  virtual bool CloseFile(FileId file) = 0;
  virtual bool RemoveFile(const std::string& name) = 0;
  // Puts the complete file `source` in place of `target` in one step: the old
  // target stays whole until the new one has replaced it. A target that is
  // write-protected (read-only) is never replaced.
  virtual bool PutInPlace(const std::string& source, const std::string& target) = 0;
  // Creates the file empty when nothing of that name is there; true when the
  // file is there afterwards.
  virtual bool CreateIfMissing(const std::string& name) = 0;

  // The date and time of a valid OLE Automation date as the user's default
  // locale writes it (date first, time omitted at midnight, date omitted on
  // day 0). Empty when the platform cannot format the value.
  virtual std::string FormatLocaleDateTime(double oleDate) = 0;
};

// The implementation for the system the library was built for.
Platform& NativePlatform();

}  // namespace kvaro
