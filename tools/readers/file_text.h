// Whole files read byte for byte, up to a limit, and only regular files: a
// FIFO, a device or a socket named as a log or a list is refused before a
// byte is read, so that nothing waits for a writer or reads without end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/readers/limits.h"

namespace kvaro::readers {

// The file's bytes, or nothing when it is not a regular file that can be
// read whole within `maxBytes`; then `why`, when given, says which in a few
// words ("no such file", "not a regular file but a FIFO", the system's
// reason, "larger than the limit of 64 MiB").
std::optional<std::string> ReadFileText(const std::string& path, std::string* why = nullptr,
                                        std::size_t maxBytes = kMaxLogBytes);

// What a file that is no regular file and no folder is, as messages name
// it: "a FIFO", "a device", "a socket"; empty for anything else.
const char* FileKind(std::filesystem::file_type type);

// A file name as the tools hold it, UTF-8 (the code page of their arguments
// on Windows too), as a path of the file system, and back. On Windows a
// path made straight from a narrow string would read it in another code
// page.
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8(const std::filesystem::path& path);

// Where a list file of Debian's hamradio-files is read by default: that
// path on Linux; on Windows, where the package puts it, the file of the
// same name beside the running program.
std::string DefaultListFile(const std::string& debianPath);

// A size as messages give it: "64 MiB", "1 KiB", "100 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace kvaro::readers
