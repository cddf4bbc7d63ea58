#include "tools/robot/zip_file.h"

#include <array>
#include <chrono>

namespace kvaro::robot {
namespace {

void Put16(std::string& out, std::uint32_t v) {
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
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  for (char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

std::string ZipArchive(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& e : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(e.bytes);
    const auto size = static_cast<std::uint32_t>(e.bytes.size());
    const std::pair<std::uint32_t, std::uint32_t> dos = DosTime(e.modifiedUnix);
    const std::uint32_t date = dos.first, time = dos.second;
    const auto header = [&](std::string& to, bool centralEntry) {
      Put32(to, centralEntry ? 0x02014b50 : 0x04034b50);
      if (centralEntry) Put16(to, 20);  // made by: version 2.0
      Put16(to, 20);                    // needed to extract: 2.0
      Put16(to, 0x0800);                // the name is UTF-8
      Put16(to, 0);                     // stored
      Put16(to, time);
      Put16(to, date);
      Put32(to, crc);
      Put32(to, size);
      Put32(to, size);
      Put16(to, static_cast<std::uint32_t>(e.name.size()));
      Put16(to, 0);  // extra field
      if (centralEntry) {
        Put16(to, 0);  // comment
        Put16(to, 0);  // disk
        Put16(to, 0);  // internal attributes
        Put32(to, 0);  // external attributes
        Put32(to, offset);
      }
      to += e.name;
    };
    header(out, false);
    out += e.bytes;
    header(central, true);
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

}  // namespace kvaro::robot
