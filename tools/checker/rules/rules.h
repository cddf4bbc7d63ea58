// The rules of the cross-check, each a function of the contest's index, the
// clocks and the verdicts so far. cross_check.cpp runs them in order; each
// says here what it needs of the rules before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/checker/rules/clocks.h"
#include "tools/checker/rules/contest_index.h"
#include "tools/checker/rules/judgement.h"

namespace kvaro::checker {

// What a line says of itself, before any other log is looked at: a line that
// could not be read is invalid, an X-QSO line an x-qso; a line whose
// corrected minute lies outside the period is out-of-period, one past the
// operating time its category allows out-of-time. Needs the clocks.
void JudgeLinesAlone(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                     Judgement& judgement);

// Each line paired with the other log's line of the QSO: of the lines of
// two logs naming each other on one band and mode, as many pairs as there
// can be, each line with the other log's nearest in corrected time; two
// lines pair when their corrected minutes, or else their minutes as logged,
// lie within the window. A line confirms whatever its own status in its own
// log (a dupe, out-of-period, an X-QSO line): only its own verdict follows
// its log.
void PairLines(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
               Judgement& judgement);

// Two unpaired lines of two logs naming each other on one mode within the
// window but on two bands: the side whose band the evidence contradicts
// logged the wrong band (wrong-band), and the other keeps its QSO. The
// evidence, in order: each side's neighbouring lines in its log; the
// bands each side worked in the minutes around the QSO; a frequency that
// is its band's lower edge (a logger's default, not a radio's). When
// nothing tells, both stay unpaired. Needs the pairing and the lines'
// own verdicts.
void FindWrongBands(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                    Judgement& judgement);

// Dupes: a line of a call, band and mode that an earlier line of the log
// that counts already holds (a line that is out of the period or of the
// operating time, an X-QSO line or one of the wrong band counts for none);
// then the committee's bad calls. Needs the wrong bands.
void JudgeDupes(const ContestIndex& index, const CheckOptions& options, Judgement& judgement);

// A line that the other log does not hold may be one whose call was
// miscopied: the station that was really worked logged this one at that
// band, mode and time, and its call is close to the one logged. Of several
// such lines, the one whose frequency agrees within 1 kHz, then the
// nearest in time, then the fewest edits. Needs the dupes.
void FindBustedCalls(const ContestIndex& index, const Clocks& clocks, const CheckOptions& options,
                     Judgement& judgement);

// A good line paired with the other log's: busted-exchange when the serial
// it received is not the one the other side sent (cut numbers read as
// digits), or, with --check-rst, the report; the verdict names what was
// sent. Needs the busted calls.
void CheckExchanges(const ContestIndex& index, const CheckOptions& options, Judgement& judgement);

// A station that sent no log still sent serial numbers that grow with
// time: a serial off the longest growing run of those that the logs copied,
// and outside what the run's neighbours allow within the window, is a
// busted exchange, with the serial that fits there as the expected one.
void CheckSerialsOfStationsWithoutLog(const ContestIndex& index, const Clocks& clocks,
                                      const CheckOptions& options, Judgement& judgement);

// What no log confirmed: NIL when the worked station sent a log (unless the
// committee knows that log is incomplete); good when others worked it too,
// or the super-check-partial list or the committee knows it; else unique,
// with the calls it may have been. Returns the calls that sent no log, each
// with the number of logs that worked it.
std::vector<std::pair<std::string, std::uint32_t>> JudgeTheRest(const ContestIndex& index,
                                                                const CheckOptions& options,
                                                                Judgement& judgement);

// The committee's rulings, applied last: each ruled line takes the ruled
// status and keeps the reason and what the check had said. Returns a line
// for each ruling that matches no QSO line.
std::vector<std::string> ApplyRulings(const ContestIndex& index, const CheckOptions& options,
                                      Judgement& judgement);

// The serial number a logged exchange gives: its digits, with CW's cut
// numbers (T and O for 0, A for 1, E for 5, N for 9) read as the digits
// they stand for ("TT5" is 5); nothing for an exchange that is no serial.
std::optional<long> SerialOf(std::string_view exchange);

// Whether two exchanges are the same: equal, or equal serial numbers.
bool SameExchange(std::string_view a, std::string_view b);

}  // namespace kvaro::checker
