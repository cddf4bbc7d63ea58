/*
 * Writes ZIP archives whose members are stored without compression, as a stream. ZipStream asks
 * its fetch function for one member's bytes on each Next call, emits that member's local header
 * and bytes, and keeps the matching central-directory entry in memory. The call after the last
 * member emits the central directory and the end record, and later calls return false. FitsZip
 * checks the declared sizes against the format's limits before any streaming, ZipArchive runs a
 * stream to its end in memory, and Crc32 gives the checksum each header carries.
 */
#include "tools/robot/zip_file.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace kvaro::robot {
namespace {

void Put16(std::string& out, std::uint32_t v) {
  // Little-endian, low byte first, as every ZIP field is written.
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// The MS-DOS date and time fields of a UTC second (from 1980 on).
std::pair<std::uint32_t, std::uint32_t> DosTime(std::int64_t unixSeconds) {
  using namespace std::chrono;
  // Earlier times are raised to the 1980 floor, so year - 1980 below is never negative.
  const sys_seconds t{seconds{std::max<std::int64_t>(unixSeconds, 315532800)}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const long long s = (t - day).count();
  const std::uint32_t date = static_cast<std::uint32_t>(
      ((int(ymd.year()) - 1980) << 9) | (unsigned(ymd.month()) << 5) | unsigned(ymd.day()));
  const std::uint32_t time =
      static_cast<std::uint32_t>(((s / 3600) << 11) | ((s / 60 % 60) << 5) | (s % 60 / 2));
  return {date, time};
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Each of the 256 byte values is shifted through eight steps of the CRC-32 that ZIP uses;
      // the static table is built once, on the first call.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // The CRC starts from all ones and is inverted at the end, as the ZIP checksum requires.
  std::uint32_t crc = 0xffffffffu;
  for (char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

namespace {

constexpr std::uint64_t kLocalHeaderBytes = 30, kCentralHeaderBytes = 46, kEndBytes = 22;

// A member's local header (central: its directory entry at `offset`).
void Header(std::string& to, bool central, const std::string& name, std::uint32_t crc,
            std::uint32_t size, std::int64_t modifiedUnix, std::uint32_t offset) {
  const auto [date, time] = DosTime(modifiedUnix);
  Put32(to, central ? 0x02014b50 : 0x04034b50);
  if (central) Put16(to, 20);  // made by: version 2.0
  Put16(to, 20);               // needed to extract: 2.0
  Put16(to, 0x0800);           // the name is UTF-8
  Put16(to, 0);                // stored
  Put16(to, time);
  Put16(to, date);
  Put32(to, crc);
  // Both the compressed and the uncompressed size, which are the same for a stored member.
  Put32(to, size);
  Put32(to, size);
  Put16(to, static_cast<std::uint32_t>(name.size()));
  Put16(to, 0);  // extra field
  if (central) {
    Put16(to, 0);  // comment
    Put16(to, 0);  // disk
    Put16(to, 0);  // internal attributes
    Put32(to, 0);  // external attributes
    // Only the central entry records where its member's local header begins.
    Put32(to, offset);
  }
  to += name;
}

}  // namespace

bool FitsZip(const std::vector<ZipMember>& members) {
  if (members.size() > kZipMaxFiles) return false;
  std::uint64_t offset = 0, central = 0;
  for (const ZipMember& m : members) {
    // This uses the declared sizes; Next checks again with the bytes actually fetched, which may
    // differ.
    if (m.name.size() > 0xFFFF || m.size > kZipMaxOffset) return false;
    offset += kLocalHeaderBytes + m.name.size() + m.size;
    central += kCentralHeaderBytes + m.name.size();
  }
  return offset + central + kEndBytes <= kZipMaxOffset;
}

ZipStream::ZipStream(std::vector<ZipMember> members, Fetch fetch)
    : members_(std::move(members)), fetch_(std::move(fetch)) {}

bool ZipStream::Next(std::string& out) {
  if (done_) return false;
  if (next_ < members_.size()) {
    const ZipMember& m = members_[next_];
    const std::string bytes = fetch_(next_++);
    const std::uint64_t end = offset_ + kLocalHeaderBytes + m.name.size() + bytes.size();
    // Checked before any of the member is written, so a member that would pass the limit throws
    // with out unchanged.
    if (members_.size() > kZipMaxFiles || m.name.size() > 0xFFFF || end > kZipMaxOffset)
      throw std::runtime_error("the files are more than a ZIP archive holds");
    const std::uint32_t crc = Crc32(bytes);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto at = static_cast<std::uint32_t>(offset_);
    Header(out, false, m.name, crc, size, m.modifiedUnix, at);
    out += bytes;
    Header(central_, true, m.name, crc, size, m.modifiedUnix, at);
    offset_ = end;
    return true;
  }
  if (offset_ + central_.size() + kEndBytes > kZipMaxOffset)
    throw std::runtime_error("the files are more than a ZIP archive holds");
  out += central_;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(members_.size()));
  Put16(out, static_cast<std::uint32_t>(members_.size()));
  Put32(out, static_cast<std::uint32_t>(central_.size()));
  // The central directory starts where the last member ends, so offset_ is its position.
  Put32(out, static_cast<std::uint32_t>(offset_));
  Put16(out, 0);
  // Swapping with an empty string frees the directory's memory, which clear alone need not do.
  std::string().swap(central_);
  done_ = true;
  return true;
}

std::string ZipArchive(const std::vector<ZipEntry>& entries) {
  std::vector<ZipMember> members;
  for (const ZipEntry& e : entries) members.push_back({e.name, e.bytes.size(), e.modifiedUnix});
  ZipStream stream(std::move(members),
                   [&entries](std::size_t i) { return std::string(entries[i].bytes); });
  std::string out;
  while (stream.Next(out)) {
  }
  return out;
}

}  // namespace kvaro::robot
