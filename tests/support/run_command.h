// Runs one of the project's programs as a person would, in the current
// directory: its exit status, what it printed and what it said on stderr.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace kvaro::test {

struct Outcome {
  int status;
  std::string out, err;
};

// `args` go through the shell, so quote what needs it.
inline Outcome RunCommand(const std::string& program, const std::string& args) {
  const std::string command = program + " " + args + " 2>err.txt";
  Outcome run{};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile("err.txt");
  std::filesystem::remove("err.txt");
  return run;
}

}  // namespace kvaro::test
