// Plays a session script (tools/session/session_script.h) through the
// loaded library: every argument the plug-in ignores gets distinct junk, so
// that a misplaced argument shows, and every window that the plug-in opens
// is reported after the line that opened it.
#pragma once

#include <string>

#include "tools/host/box_watcher.h"
#include "tools/host/plugin_library.h"

namespace host {

struct ScriptOutput {
  bool summaryOnly = false;     // print nothing but the summary texts
  bool decoratedNames = false;  // start with the decorated export names
};

// Runs the script; returns 0, or 2 with a message on stderr for a bad line.
int RunScript(const PluginLibrary& library, BoxWatcher& boxes, const std::string& script,
              const ScriptOutput& options);

}  // namespace host
