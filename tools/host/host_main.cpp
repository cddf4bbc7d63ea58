// kvaro-host: a stand-in for the host logger. It loads KVARO.dll, resolves
// every export under both its names and drives the plug-in from a session
// script or from the built-in demo session, answering message boxes itself.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/host/box_watcher.h"
#include "tools/host/demo_session.h"
#include "tools/host/host_window.h"
#include "tools/host/plugin_library.h"
#include "tools/host/session_player.h"

namespace {

// Printed to standard output with exit code 0 for --help or -h, and to standard error with exit
// code 1 for any command line it does not understand.
constexpr const char* kUsage =
    "usage: kvaro-host [--dll PATH] [--decorated] exports\n"
    "       kvaro-host [--dll PATH] [--decorated | --both-names] run SCRIPT\n"
    "       kvaro-host [--dll PATH] [--decorated] demo\n"
    "  exports  list both names of every export and check that they meet\n"
    "  run      replay a session script (see tools/host/session_player.h)\n"
    "  demo     replay the built-in sample session and print its summary\n"
    "  --dll PATH    the plug-in to load (default: KVARO.dll beside this program)\n"
    "  --decorated   call the exports through their decorated names\n"
    "  --both-names  run the script twice, through the plain and then the decorated\n"
    "                names, each time in a newly loaded library after a line \"names ...\"\n";

// Builds the path from the directory of the running program plus the file name. If the path has no
// separator, the bare name is returned and LoadLibraryA searches for it itself.
std::string DefaultDllPath() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  const std::size_t slash = dir.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + "KVARO.dll";
}

// Reached only after Resolve succeeded, because main returns 3 before it otherwise. "same" is
// printed only for a pair that resolved to one non-null address.
int ListExports(const std::vector<host::ExportResolution>& table) {
  for (const host::ExportResolution& r : table) {
    std::printf("%s %s %s\n", r.name.plain, r.name.decorated,
                r.plain && r.plain == r.decorated ? "same" : "DIFFERENT");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // the summary's CR LF go out unchanged
  std::string dll = DefaultDllPath();
  bool decorated = false, bothNames = false;
  std::vector<std::string> words;
  // Options may come in any order and may be repeated. A --dll with no value after it is kept as a
  // word instead, which makes the command unknown.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dll" && i + 1 < argc) {
      dll = argv[++i];
    } else if (arg == "--decorated") {
      decorated = true;
    } else if (arg == "--both-names") {
      bothNames = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      words.push_back(arg);
    }
  }
  // The command needs exactly one word, or "run" plus exactly one script path. Anything else,
  // including an extra word, is rejected.
  const bool known = (words.size() == 1 && (words[0] == "exports" || words[0] == "demo")) ||
                     (words.size() == 2 && words[0] == "run");
  if (!known) {
    std::fputs(kUsage, stderr);
    return 1;
  }

  // The built-in session is the default script. "demo" plays it; "exports" never plays any script.
  std::string script = host::kDemoSession;
  if (words[0] == "run") {
    std::ifstream in(words[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kvaro-host: cannot read %s\n", words[1].c_str());
      return 2;
    }
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // One host window and one watcher serve every pass, so owner reports stay comparable between the
  // plain and the decorated pass.
  host::BoxWatcher boxes(host::CreateHostWindow());
  std::vector<bool> passes = {decorated};
  // --both-names replaces the single pass, so --decorated has no effect with it. For any command
  // other than run, --both-names is ignored.
  if (bothNames && words[0] == "run") passes = {false, true};
  for (const bool decoratedNames : passes) {
    // Each pass loads the library anew, as the host does at its next start.
    host::PluginLibrary library;
    std::vector<host::ExportResolution> table;
    std::string error;
    if (!library.Load(dll, error) || !library.Resolve(table, error)) {
      std::fprintf(stderr, "kvaro-host: %s\n", error.c_str());
      // Exit codes: 1 for usage, 2 for an unreadable script or a failing script line, 3 for a
      // library that does not load or resolve.
      return 3;
    }
    if (words[0] == "exports") return ListExports(table);
    // A "names" line separates the two passes' outputs only when there are two passes, so a single
    // pass's output carries no such line.
    if (passes.size() > 1) std::printf("names %s\n", decoratedNames ? "decorated" : "plain");
    host::ScriptOutput options;
    // The demo prints only summaries and "Output" boxes; run prints every line's report.
    options.summaryOnly = words[0] == "demo";
    options.decoratedNames = decoratedNames;
    if (const int status = host::RunScript(library, boxes, script, options); status != 0)
      return status;
  }
  return 0;
}
