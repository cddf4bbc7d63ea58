// What every tool's main shares: no input may end a program with an
// uncaught exception.
#pragma once

namespace kvaro::program {

// Runs `body` and returns its exit status; an exception that escapes it is
// told in one line, "NAME: WHAT", and gives `failed`.
int RunTool(const char* name, int argc, char** argv, int (*body)(int, char**), int failed);

}  // namespace kvaro::program
