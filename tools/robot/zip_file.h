// A ZIP archive of files stored as they are (no compression), as every
// system's own archive tool opens it: the committee's download of the logs.
// It is made a file at a time, so that only one file is in memory however
// many there are; past the plain format's limits (65,535 files, offsets
// of 4 GiB) it is refused, never written wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvaro::robot {

struct ZipMember {
  std::string name;        // a plain name, no folders
  std::uint64_t size = 0;  // the file's size, as far as it is known beforehand
  std::int64_t modifiedUnix = 0;
};

inline constexpr std::size_t kZipMaxFiles = 65'535;
inline constexpr std::uint64_t kZipMaxOffset = 0xFFFF'FFFFu;

// Whether the members, with their names and headers, fit a plain ZIP.
bool FitsZip(const std::vector<ZipMember>& members);

// The archive's parts in order: each member's header and bytes, then the
// directory. `fetch(i)` gives member i's bytes when its turn comes.
class ZipStream {
 public:
  using Fetch = std::function<std::string(std::size_t index)>;
  ZipStream(std::vector<ZipMember> members, Fetch fetch);
  // Appends the next part to `out`; false when the archive is whole. Throws
  // std::runtime_error when a fetched file would carry it past the format's
  // limits.
  bool Next(std::string& out);

 private:
  std::vector<ZipMember> members_;
  Fetch fetch_;
  std::size_t next_ = 0;
  std::uint64_t offset_ = 0;
  std::string central_;
  bool done_ = false;
};

struct ZipEntry {
  std::string name;
  std::string_view bytes;
  std::int64_t modifiedUnix = 0;
};

// The whole archive at once, for small ones.
std::string ZipArchive(const std::vector<ZipEntry>& entries);

std::uint32_t Crc32(std::string_view bytes);

}  // namespace kvaro::robot
