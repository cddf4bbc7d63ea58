// A platform for tests: it records every call, answers the entrant dialog
// from a script, and can be told to fail the N-th platform call (and every
// one after it). Its profile lives in memory unless a test asks for the real
// files of the POSIX platform; its files are the real ones.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/posix_platform.h"
#include "platform/scripted_dialog.h"
#include "base/ole_date_time.h"

namespace kvaro::test {

struct ShownMessage {
  std::string text;
  bool hasCaption;
  std::string caption;
  MessageIcon icon;
  BoxOwner owner;
};

class FakePlatform : public PosixPlatform {
 public:
  // Fails platform call number `n` from now (1: the next one), and with
  // `persist` every call after it too; 0 fails none.
  void FailCall(int n, bool persist = false) {
    calls = 0;
    failed = false;
    failAt = n;
    failLater = persist;
  }

  void ShowMessage(const std::string& text, const char* caption, MessageIcon icon,
                   BoxOwner owner) override {
    if (Fails()) return;  // a box that could not be shown
    messages.push_back({text, caption != nullptr, caption ? caption : "", icon, owner});
  }
  void StartProgram(const std::string& commandLine) override {
    if (!Fails()) started.push_back(commandLine);
  }
  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback, const std::string& file) override {
    if (Fails()) return fallback;
    if (profileOnDisk) return PosixPlatform::ReadProfileString(section, key, fallback, file);
    const auto it = profile.find({file, section, key});
    return it == profile.end() ? fallback : it->second;
  }
  bool WriteProfileString(const std::string& section, const std::string& key,
                          const std::string& value, const std::string& file) override {
    writes.push_back({file, section, key, value});
    if (Fails() || failWrites) return false;
    if (profileOnDisk) return PosixPlatform::WriteProfileString(section, key, value, file);
    profile[{file, section, key}] = value;
    return true;
  }
  int RunModalDialog(int templateId, DialogHandler& handler) override {
    if (Fails()) return kDialogFailed;
    dialogTemplates.push_back(templateId);
    return RunScriptedDialog(handler, dialogSteps, &shownDialog);
  }
  FileRead ReadWholeFile(const std::string& name) override {
    return Fails() ? FileRead{FileRead::Failed, {}} : PosixPlatform::ReadWholeFile(name);
  }
  NewFile CreateNewFile(const std::string& name) override {
    return Fails() ? NewFile{} : PosixPlatform::CreateNewFile(name);
  }
  bool WriteToFile(FileId file, std::string_view bytes) override {
    return !Fails() && PosixPlatform::WriteToFile(file, bytes);
  }
  bool FlushToDisk(FileId file) override { return !Fails() && PosixPlatform::FlushToDisk(file); }
  bool CloseFile(FileId file) override {
    // A close that fails still lets the file go.
    const bool failed = Fails();
    return PosixPlatform::CloseFile(file) && !failed;
  }
  bool RemoveFile(const std::string& name) override {
    return !Fails() && PosixPlatform::RemoveFile(name);
  }
  bool PutInPlace(const std::string& source, const std::string& target) override {
    return !Fails() && PosixPlatform::PutInPlace(source, target);
  }
  bool CreateIfMissing(const std::string& name) override {
    return !Fails() && PosixPlatform::CreateIfMissing(name);
  }
  std::string FormatLocaleDateTime(double oleDate) override {
    ++localeCalls;
    return Fails() ? std::string() : FormatOleDateDayFirst(oleDate);
  }

  struct Write {
    std::string file, section, key, value;
  };
  std::vector<ShownMessage> messages;
  std::vector<std::string> started;
  std::vector<Write> writes;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> profile;
  bool profileOnDisk = false;
  bool failWrites = false;  // every WriteProfileString fails
  int localeCalls = 0;
  // The platform calls made since FailCall, and whether one was failed.
  int calls = 0;
  bool failed = false;
  // The templates of the dialogs run, and what the last one showed.
  std::vector<int> dialogTemplates;
  MemoryControls shownDialog;

 private:
  bool Fails() {
    ++calls;
    const bool fail = failAt > 0 && (calls == failAt || (failLater && calls > failAt));
    failed = failed || fail;
    return fail;
  }
  int failAt = 0;
  bool failLater = false;
};

}  // namespace kvaro::test
