// A ZIP archive of files stored as they are (no compression), as every
// system's own archive tool opens it: the committee's download of the logs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvaro::robot {

struct ZipEntry {
  std::string name;  // a plain name, no folders
  std::string_view bytes;
  std::int64_t modifiedUnix = 0;
};

// The archive; entries beyond ZIP's 65,535 files or 4 GiB are the caller's
// to avoid (the store's logs are far below either).
std::string ZipArchive(const std::vector<ZipEntry>& entries);

std::uint32_t Crc32(std::string_view bytes);

}  // namespace kvaro::robot
