// Whole files read byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kvaro::readers {

// The file's bytes, or nothing when it is not a file that can be read; then
// `why`, when given, says which.
inline std::optional<std::string> ReadFileText(const std::string& path,
                                               std::string* why = nullptr) {
  const auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return refuse("no such file");
  if (status.type() == std::filesystem::file_type::directory) return refuse("a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("cannot be opened");
  try {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return refuse("cannot be read");
    return text;
  } catch (const std::exception&) {
    return refuse("cannot be read");
  }
}

}  // namespace kvaro::readers
