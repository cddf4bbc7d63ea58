// How a callsign that one station logged may differ from the one that was
// sent, for a log checker deciding whether a call was miscopied.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvaro::readers {

// One edit apart: one character changed, added or dropped.
bool OneEditApart(std::string_view a, std::string_view b);

// A slip of the ear on CW: the two calls sound alike in Morse code, their
// dits and dahs being the same or one element apart once the letter gaps
// are gone (E and T run together into A, one dit too many turns S into H).
bool MorseSimilar(std::string_view a, std::string_view b);

// Two neighbouring characters swapped (K1ABC and K1ACB): one slip of the
// hand, though two changed characters.
bool Transposed(std::string_view a, std::string_view b);

// The same station, once with and once without a portable suffix (/P, /M,
// /MM, /AM, /QRP), or with two different ones.
bool PortableDifference(std::string_view a, std::string_view b);

// The edits between two calls, counting a change, an insertion, a deletion
// and a swap of neighbours as one each; `limit` + 1 when there are more than
// `limit`.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// Whether `logged` may be a miscopy of `sent`: different, and one edit apart
// (a swap of neighbours counts as one), a portable suffix apart, or on CW
// Morse-similar.
bool MayBeMiscopied(std::string_view logged, std::string_view sent, bool cw);

}  // namespace kvaro::readers
