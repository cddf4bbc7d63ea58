/*
 * Plays a tab-separated session script through the loaded plug-in. RunScript creates one Session
 * and hands it each parsed line from ForEachLine. Session::Run chooses the command by its first
 * field and calls the export with distinct junk in every position the plug-in ignores. It prints a
 * report line for the call, then reports the windows the BoxWatcher saw during it. Session state
 * carries across lines: the current export table, which "names" can switch; the dialog plan, which
 * grows until a reset; and the pointer to and copy of the last summary text.
 */
#include "tools/host/session_player.h"

#include "tools/host/dialog_template.h"
#include "tools/session/session_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace host {
namespace {

using kvaro::session::Fields;
using kvaro::session::UnescapeText;

// Junk for argument position n of any export: a text, an integer, a double
// and a date record that no real argument would hold.
struct Junk {
  // Forty slots cover the highest argument position used, which is 33. Each value encodes its
  // position, so a value that shows up in the wrong place names where it came from. For example,
  // 7016 is Int(16), 9007 is Unsigned(7), 19.5 is Double(19), and "junk-arg-6" is Text(6). The
  // dates are 40000 + i + 0.125, each carrying the invalid status.
  Junk() {
    for (int i = 0; i < 40; ++i) {
      texts[i] = "junk-arg-";
      texts[i] += std::to_string(i);
      dates[i] = COleDateTime{40000.0 + i + 0.125, COleDateTime::invalid};
    }
  }
  // The strings never change after construction, so these pointers stay valid for the whole
  // session.
  const char* Text(int n) const { return texts[n].c_str(); }
  // Returns a pointer to this position's own date. Whatever the plug-in writes there stays in that
  // slot for later calls.
  COleDateTime* Date(int n) { return &dates[n]; }
  static int Int(int n) { return 7000 + n; }
  static unsigned Unsigned(int n) { return 9000u + n; }
  static double Double(int n) { return n + 0.5; }

  std::string texts[40];
  COleDateTime dates[40];
};

// Flushed on every call, so each report is out before the next export runs.
void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Creates or replaces `name` with `bytes`; false when that failed.
bool WriteFile(const std::string& name, const std::string& bytes) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // A failed fclose, which can mean the final flush failed, also counts as failure, even when
  // every fwrite succeeded.
  return std::fclose(out) == 0 && written;
}

// A dialog line's action, or false for a line that is not one.
bool ParseDialogAction(const Fields& f, DialogAction& action) {
  // The control ID goes through atoi, so a non-number becomes 0. Only TEXT is unescaped; the pick
  // item and the shot file are taken literally.
  if (f.size() == 4 && f[1] == "type") {
    action = {DialogAction::Type, std::atoi(f[2].c_str()), UnescapeText(f[3])};
  } else if (f.size() == 3 && f[1] == "pick") {
    action = {DialogAction::Pick, 0, f[2]};
  } else if (f.size() == 3 && f[1] == "shot") {
    action = {DialogAction::Shot, 0, f[2]};
  } else if (f.size() == 3 && f[1] == "press" &&
             (f[2] == "ok" || f[2] == "cancel" || f[2] == "escape" || f[2] == "close")) {
    action = {DialogAction::Press, 0, f[2]};
  } else {
    return false;
  }
  return true;
}

class Session {
 public:
  // The starting names come from the options; a "names" line later can switch to the other set.
  Session(const PluginLibrary& library, BoxWatcher& boxes, const ScriptOutput& options)
      : library_(library),
        p_(library.Exports(options.decoratedNames)),
        boxes_(boxes),
        options_(options) {}

  // Returns an error text, empty on success.
  std::string Run(const Fields& f) {
    const std::string& cmd = f[0];
    if (cmd == "names" && f.size() == 2 && (f[1] == "plain" || f[1] == "decorated")) {
      // Takes the pointers again from the same loaded module. Nothing is reloaded.
      p_ = library_.Exports(f[1] == "decorated");
      Say("names " + f[1] + "\n");
    } else if (cmd == "sets" && f.size() == 1) {
      const int n = p_.GetNumberOfSets();
      Say("sets " + std::to_string(n) + "\n");
      // A count of zero or less prints the count and no names.
      for (int i = 0; i < n; ++i) SetName(i);
    } else if (cmd == "setname" && f.size() == 2) {
      SetName(std::atoi(f[1].c_str()));
    } else if (cmd == "setup" && f.size() == 1) {
      p_.SetupSet0();
      Say("setup\n");
    } else if (cmd == "exchgcount" && f.size() == 1) {
      // Calls the export twice: once with junk texts, then with three empty strings. Both results
      // are printed, in that order.
      Say("exchgcount " + std::to_string(p_.GetExchgCount0(j_.Text(1), j_.Text(2), j_.Text(3))) +
          "\n");
      Say("exchgcount " + std::to_string(p_.GetExchgCount0("", "", "")) + "\n");
    } else if (cmd == "dialog") {
      DialogAction action;
      if (!ParseDialogAction(f, action)) return "unknown dialog action or wrong number of fields";
      // The plan keeps growing, and the whole plan is handed to the watcher again each time. Two
      // "dialog type" lines therefore both apply to the next entrant dialog.
      plan_.push_back(action);
      boxes_.PlanDialog(plan_);
    } else if (cmd == "write" && f.size() == 3) {
      if (!WriteFile(f[1], UnescapeText(f[2]))) return "cannot write " + f[1];
    } else if (cmd == "readonly" && f.size() == 2) {
      // Sets the read-only attribute as the file's only attribute.
      if (!SetFileAttributesA(f[1].c_str(), FILE_ATTRIBUTE_READONLY))
        return "cannot write-protect " + f[1];
    } else if (cmd == "template" && f.size() == 2) {
      Say(DescribeDialogTemplate(library_.module(), std::atoi(f[1].c_str())));
    } else if (cmd == "print" && f.size() == 2) {
      Print(f[1]);
    } else if (const auto reset = kvaro::session::ParseReset(f)) {
      // Copies are made because the export takes non-const date pointers; the parsed line keeps
      // its own values. Each junk index equals its argument position, from 1 to 23.
      COleDateTime start = reset->start, end = reset->end;
      const int r = p_.ResetStats0(
          j_.Text(1), reset->exportFlag, reset->call.c_str(), &start, &end, j_.Text(6), j_.Text(7),
          j_.Text(8), j_.Text(9), j_.Text(10), j_.Text(11), j_.Text(12), j_.Text(13), j_.Text(14),
          reset->prefix.c_str(), Junk::Int(16), Junk::Int(17), Junk::Int(18), Junk::Double(19),
          Junk::Double(20), j_.Text(21), reset->region.c_str(), j_.Text(23));
      Say("reset " + std::to_string(r) + "\n");
      // A reset also drops the dialog plan, both here and in the watcher.
      plan_.clear();
      boxes_.PlanDialog({});
    } else if (const auto contact = kvaro::session::ParseContact(f)) {
      // Add and remove share one signature. Add reports only a result other than 1, so a normal
      // add prints nothing, while remove always reports.
      const int r = Contact(cmd == "add" ? p_.AddData0 : p_.RemoveData0, *contact);
      if (cmd == "remove" || r != 1) Say(cmd + " " + std::to_string(r) + "\n");
    } else if (const auto check = kvaro::session::ParseCheck(f)) {
      Check(*check);
    } else if (cmd == "valid" && f.size() == 2) {
      const int r = p_.IsValidExchg0(f[1].c_str(), j_.Text(2), j_.Text(3), j_.Text(4), Junk::Int(5),
                                     Junk::Int(6), Junk::Int(7));
      Say("valid " + std::to_string(r) + "\n");
    } else if (cmd == "result" && f.size() == 1) {
      // Preset so that an export that never writes its out-parameter shows this value instead of a
      // plausible one.
      int result = 0x5a5a5a5a;
      const char* text = p_.GetResult0(&result);
      if (!text) return "GetResult0 returned a null pointer";
      Say("result " + std::to_string(result) + "\n");
      Write(std::string(text) + "\n");
      // The pointer and a copy are both kept, so "stable" can later compare the text still at that
      // pointer with what was returned.
      lastSummary_ = text;
      lastSummaryCopy_ = text;
    } else if (cmd == "save" && f.size() == 2) {
      // Before any "result" line, this writes an empty file.
      if (!WriteFile(f[1], lastSummaryCopy_)) return "cannot write " + f[1];
    } else if (cmd == "stable" && f.size() == 1) {
      // The text of the last summary must stay as it was until the next one.
      Say(std::string("stable ") +
          (lastSummary_ && lastSummaryCopy_ == lastSummary_ ? "yes" : "no") + "\n");
    } else {
      return "unknown command or wrong number of fields";
    }
    // Runs only after a line that succeeded. A failing line returns before this, and its windows
    // are reported by the next successful line.
    ReportBoxes();
    return {};
  }

 private:
  void Say(const std::string& text) {
    // Report lines are suppressed in summary-only mode. Summaries and "Output" box texts go
    // through Write instead and so always appear.
    if (!options_.summaryOnly) Write(text);
  }

  void SetName(int n) {
    // A null name is reported as "null" rather than quoted.
    const char* name = p_.GetSetName(n);
    Say("setname " + std::to_string(n) + (name ? " \"" + std::string(name) + "\"" : " null") +
        "\n");
  }

  int Contact(ContactFn call, const kvaro::session::ContactLine& c) {
    // A local copy, so the plug-in receives a writable date while the parsed line is left
    // unchanged.
    COleDateTime time = c.time;
    return call(j_.Text(1), c.call.c_str(), &time, j_.Date(4), j_.Date(5), j_.Date(6),
                Junk::Unsigned(7), c.freqHz, c.mode.c_str(), c.rstSent.c_str(),
                c.rstReceived.c_str(), c.exchgSent.c_str(), c.exchgReceived.c_str(), j_.Text(14),
                j_.Text(15), j_.Text(16), j_.Text(17), j_.Text(18), j_.Text(19), j_.Text(20),
                j_.Text(21), j_.Text(22), c.prefix.c_str(), Junk::Int(24), Junk::Int(25),
                Junk::Int(26), Junk::Double(27), Junk::Double(28), j_.Text(29), c.region.c_str(),
                j_.Text(31), c.band.c_str(), j_.Text(33));
  }

  void Check(const kvaro::session::CheckLine& c) {
    // The two writable buffers must come back untouched.
    char buffer27[64], buffer28[64];
    // Each buffer gets its own fill byte and a terminator at index 63, so 63 known bytes can be
    // compared after the call.
    std::memset(buffer27, 0x27, sizeof buffer27);
    std::memset(buffer28, 0x28, sizeof buffer28);
    buffer27[63] = buffer28[63] = '\0';
    const std::string before27(buffer27), before28(buffer28);
    const int r = p_.CheckCall0(
        c.call.c_str(), Junk::Unsigned(2), Junk::Unsigned(3), c.mode.c_str(), j_.Text(5),
        j_.Text(6), j_.Text(7), j_.Text(8), j_.Text(9), j_.Text(10), j_.Text(11), j_.Text(12),
        j_.Text(13), c.prefix.c_str(), Junk::Int(15), Junk::Int(16), Junk::Int(17),
        Junk::Double(18), Junk::Double(19), j_.Text(20), j_.Text(21), j_.Text(22), j_.Text(23),
        j_.Text(24), c.band.c_str(), j_.Text(26), buffer27, buffer28);
    Say("check " + std::to_string(r) + "\n");
    // The check looks at all 64 bytes of each buffer: the 63 fill bytes by content, and the
    // terminator separately.
    if (before27 != std::string(buffer27, 63) || before28 != std::string(buffer28, 63) ||
        buffer27[63] != '\0' || buffer28[63] != '\0') {
      Say("check wrote into its text buffers\n");
    }
  }

  void ReportBoxes() {
    // Take hands back the windows seen since the last call, so each window is reported once, after
    // the line that opened it.
    for (const SeenWindow& seen : boxes_.Take()) {
      Say(seen.report);
      // The demo shows the operator what the export produced.
      if (options_.summaryOnly && seen.caption == "Output") Write(seen.text + "\n");
    }
  }

  // A file's bytes as they are, between two marker lines.
  void Print(const std::string& name) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) {
      Say("file " + name + " missing\n");
      return;
    }
    std::string bytes;
    char buffer[4096];
    // Reads until fread returns 0, at end of file or on an error.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      bytes.append(buffer, got);
    std::fclose(in);
    // The byte count comes before the content. The end marker follows a newline of its own, so it
    // starts a line even when the file does not end with one.
    Say("file " + name + " " + std::to_string(bytes.size()) + " bytes\n" + bytes + "\nend of " +
        name + "\n");
  }

  const PluginLibrary& library_;
  PluginExports p_;
  BoxWatcher& boxes_;
  ScriptOutput options_;
  Junk j_;
  std::vector<DialogAction> plan_;  // for the next entrant dialog
  const char* lastSummary_ = nullptr;
  std::string lastSummaryCopy_;
};

}  // namespace

int RunScript(const PluginLibrary& library, BoxWatcher& boxes, const std::string& script,
              const ScriptOutput& options) {
  Session session(library, boxes, options);
  // Each failing line is reported on standard error with its number. When ForEachLine reports a
  // failure, RunScript returns 2.
  const bool played = kvaro::session::ForEachLine(script, [&session](int number, const Fields& f) {
    const std::string error = session.Run(f);
    if (!error.empty())
      std::fprintf(stderr, "kvaro-host: script line %d: %s\n", number, error.c_str());
    return error.empty();
  });
  if (!played) return 2;
  return 0;
}

}  // namespace host
