#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "export/export_context.h"
#include "tools/readers/file_text.h"
#include "tools/readers/text.h"
#include "tools/replay/replay.h"
#include "tools/session/session_script.h"

namespace kvaro::replay {
namespace {

using readers::Printable;
using readers::ReadFileText;

namespace fs = std::filesystem;

#ifdef _WIN32
// On Windows the host emulator runs as it is, with the paths as they are.
std::string WindowsPath(const fs::path& path) {
  return readers::Utf8(fs::absolute(path).lexically_normal());
}
#else
// Z: is the whole Unix file system in a Wine prefix.
std::string WindowsPath(const fs::path& path) {
  std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
#endif

// How long the one Wine process of a replay may take: KVARO_WINE_TIMEOUT
// seconds, 900 by default (a session takes seconds, a few minutes where
// 32-bit programs run under emulation).
long WineTimeoutSeconds() {
  const char* text = std::getenv("KVARO_WINE_TIMEOUT");
  const long seconds = text ? std::atol(text) : 0;
  return seconds > 0 ? seconds : 900;
}

#ifdef _WIN32
// One argument of a Windows command line, quoted as CommandLineToArgvW
// reads it back.
std::string WindowsArgument(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// Runs the host emulator with `arguments`, its output and errors into the
// two files, for at most `seconds`: its exit status, 124 when it took
// longer (it is then ended), 127 when it cannot start.
int RunHost(const std::string& host, const std::vector<std::string>& arguments,
            const fs::path& output, const fs::path& errors, long seconds) {
  std::string commandLine = WindowsArgument(host);
  for (const std::string& a : arguments) commandLine += " " + WindowsArgument(a);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto create = [&inherit](const fs::path& file) {
    return ::CreateFileA(readers::Utf8(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE out = create(output), err = create(errors);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                       ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) ::CloseHandle(err);
  if (!started) return 127;
  DWORD status = 127;
  // In milliseconds, at most 24 days, which a DWORD holds.
  const DWORD wait = static_cast<DWORD>(std::clamp(seconds, 1L, 24L * 86400) * 1000);
  if (::WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT) {
    ::TerminateProcess(process.hProcess, 124);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    status = 124;
  } else {
    ::GetExitCodeProcess(process.hProcess, &status);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
#else
// Runs a shell command; its exit status, or 128 + the signal that ended it.
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}
#endif

std::string StatusText(int status) {
  return status > 128 ? "ended by signal " + std::to_string(status - 128)
                      : "exit status " + std::to_string(status);
}

// qemu-i386 reports its own faults on lines that begin with its name.
bool IsEmulatorFault(const std::string& errors) {
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("qemu:", 0) == 0 || line.rfind("qemu-i386", 0) == 0) return true;
  }
  return false;
}

// A temporary directory that goes away with its files.
struct TempDir {
  TempDir() {
#ifdef _WIN32
    // A new directory of a random name, made by this process alone.
    std::random_device random;
    std::error_code ec;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path(ec) / ("kvaro-score-" + std::to_string(random()));
      if (!ec && fs::create_directory(candidate, ec) && !ec) path = candidate;
    }
#else
    std::string pattern = (fs::temp_directory_path() / "kvaro-score-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  fs::path path;
};

}  // namespace

std::string SessionScript(const ReplayPlan& plan, const std::string& summaryFile) {
  std::string s = "names\tplain\n";
  for (const DialogAnswer& a : plan.dialog) s += session::DialogTypeText(a.controlId, a.text);
  s += session::ResetText({plan.exportRun ? 1 : 0,
                           plan.ownCall,
                           {plan.start, COleDateTime::valid},
                           {plan.end, COleDateTime::valid},
                           plan.ownPrefix,
                           plan.ownRegion});
  for (const ReplayContact& c : plan.contacts) {
    s += session::CheckText({c.call, c.mode, c.prefix, c.band});
    s += session::ContactText("add", {c.call,
                                      {c.time, COleDateTime::valid},
                                      c.freqHz,
                                      c.mode,
                                      c.rstSent,
                                      c.rstReceived,
                                      c.exchgSent,
                                      c.exchgReceived,
                                      c.prefix,
                                      c.region,
                                      c.band});
  }
  return s + "result\nsave\t" + summaryFile + "\n";
}

std::optional<ReplayOutcome> ReplayUnderWine(const ReplayPlan& plan, const WineReplay& wine,
                                             std::string& error) {
  TempDir temp;
  if (temp.path.empty()) {
    error = "cannot make a temporary directory";
    return std::nullopt;
  }
  const fs::path script = temp.path / "session.txt", summary = temp.path / "summary.txt",
                 output = temp.path / "output.txt", errors = temp.path / "errors.txt";
  std::ofstream(script, std::ios::binary) << SessionScript(plan, WindowsPath(summary));

#ifdef _WIN32
  const std::string timeout = std::to_string(WineTimeoutSeconds());
  const auto run = [&] {
    return RunHost(wine.host, {"--dll", WindowsPath(wine.dll), "run", WindowsPath(script)}, output,
                   errors, WineTimeoutSeconds());
  };
#else
  // The same quiet Wine as the tests use; an X display from Xvfb when there is none.
  ::setenv("WINEDEBUG", "-all", 0);
  ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 0);
  const char* display = std::getenv("DISPLAY");
  const std::string timeout = std::to_string(WineTimeoutSeconds());
  std::string command = "timeout -k 10 " + timeout + " ";
  command += (display && *display) ? "wine" : "xvfb-run -a -s '-screen 0 1024x768x24' wine";
  command += " " + ShellQuoted(wine.host) + " --dll " + ShellQuoted(WindowsPath(wine.dll)) +
             " run " + ShellQuoted(WindowsPath(script)) + " >" + ShellQuoted(output.string()) +
             " 2>" + ShellQuoted(errors.string());
  const auto run = [&command] { return RunShell(command); };
#endif
  // Under qemu-i386 emulation the emulator itself now and then dies of a
  // fault; such a run, and only such a run, is tried once more.
  int status = run();
  std::string why = ReadFileText(readers::Utf8(errors)).value_or("");
  if (status != 0 && IsEmulatorFault(why)) {
    std::fprintf(stderr,
                 "kvaro-score: the emulator running Wine failed; running the session again\n");
    status = run();
    why = ReadFileText(readers::Utf8(errors)).value_or("");
  }
  if (status != 0 || !fs::exists(summary)) {
    why = Printable(why);
    if (why.size() > 400) why.resize(400);
    error = status == 124 ? "the host emulator under Wine did not finish within " + timeout + " s"
                          : "the host emulator under Wine failed (" + StatusText(status) + ")";
    if (!why.empty()) error += ": " + why;
    return std::nullopt;
  }

  ReplayOutcome out;
  out.summary = ReadFileText(readers::Utf8(summary)).value_or("");
  std::istringstream lines(ReadFileText(readers::Utf8(output)).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("check ", 0) == 0) {
      out.checks.push_back(std::atoi(line.c_str() + 6));
    } else if (line.rfind("result ", 0) == 0) {
      out.result = std::atoi(line.c_str() + 7);
    } else if (line.rfind("box ", 0) == 0 &&
               line.find(" caption=\"Output\" ") != std::string::npos) {
      const std::size_t text = line.find(" text=\"");
      if (text != std::string::npos && line.size() > text + 8)
        out.output = line.substr(text + 7, line.size() - text - 8);
    }
  }
  out.exported = plan.exportRun && ConfirmsExport(out.output);
  if (out.checks.size() != plan.contacts.size()) {
    error = "the host emulator reported " + std::to_string(out.checks.size()) + " checks for " +
            std::to_string(plan.contacts.size()) + " contacts";
    return std::nullopt;
  }
  return out;
}

}  // namespace kvaro::replay
