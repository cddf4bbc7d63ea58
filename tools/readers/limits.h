// The limits on what the readers take from a file. A log or list beyond them
// is refused or read only as far as they go, with one message that says so,
// so that no file can make a tool take memory or time out of proportion to
// what a real log needs. The README and the operator's guide quote them.
#pragma once

#include <cstddef>

namespace kvaro::readers {

// A log file (ADIF or Cabrillo): 64 MiB, ten times the largest log of a
// long life on the air.
inline constexpr std::size_t kMaxLogBytes = std::size_t{64} << 20;
// The country file and the super-check-partial list: 16 MiB each.
inline constexpr std::size_t kMaxListBytes = std::size_t{16} << 20;
// The lines of a Cabrillo log that are read; a log with more is read up to
// there.
inline constexpr std::size_t kMaxLogLines = 1'000'000;
// The records of an ADIF log.
inline constexpr std::size_t kMaxAdifRecords = 1'000'000;
// One line of a Cabrillo log, and the fields of one ADIF record.
inline constexpr std::size_t kMaxLineBytes = 1024;
inline constexpr std::size_t kMaxRecordFields = 1000;
// One field's data in an ADIF record: 64 KiB.
inline constexpr std::size_t kMaxFieldBytes = std::size_t{64} << 10;
// The problems listed for one log; the rest are counted in one line.
inline constexpr std::size_t kMaxProblemsListed = 100;
// The soapbox of a Cabrillo log kept for the results (its lines joined).
inline constexpr std::size_t kMaxSoapboxBytes = 1000;
// The bytes of data that a message quotes; longer data is cut, with "...".
inline constexpr std::size_t kMaxQuotedBytes = 40;

}  // namespace kvaro::readers
