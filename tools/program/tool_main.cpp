#include "tools/program/tool_main.h"

#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/readers/text.h"

namespace kvaro::program {

int RunTool(const char* name, int argc, char** argv, int (*body)(int, char**), int failed) {
#ifdef _WIN32
  // The same bytes as on Linux: no line end turned into another on the way
  // out, and a console that shows the UTF-8 the programs write (their
  // manifest makes UTF-8 the code page of their arguments and file names).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
#endif
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, readers::Printable(e.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "%s: failed\n", name);
  }
  return failed;
}

}  // namespace kvaro::program
