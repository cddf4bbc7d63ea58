// How a callsign that one station logged may differ from the one that was
// sent, for a log checker deciding whether a call was miscopied.
#pragma once

#include <string_view>

namespace kvaro::readers {

// One edit apart: one character changed, added or dropped.
bool OneEditApart(std::string_view a, std::string_view b);

// A slip of the ear on CW: the two calls sound alike in Morse code, their
// dits and dahs being the same or one element apart once the letter gaps
// are gone (E and T run together into A, one dit too many turns S into H).
bool MorseSimilar(std::string_view a, std::string_view b);

// Whether `logged` may be a miscopy of `sent`: different, and one edit apart,
// or on CW Morse-similar.
bool MayBeMiscopied(std::string_view logged, std::string_view sent, bool cw);

}  // namespace kvaro::readers
