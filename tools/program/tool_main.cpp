#include "tools/program/tool_main.h"

#include <cstdio>
#include <exception>

#include "tools/readers/text.h"

namespace kvaro::program {

int RunTool(const char* name, int argc, char** argv, int (*body)(int, char**), int failed) {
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
