// The QSO lines of a Cabrillo log, kept small: each line's numbers in place
// and its texts in one buffer of the log, about 70 bytes a line instead of
// the 300 of a line with a string per column. A checker holds millions of
// lines at once; each is read through a view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/utc_minute.h"

namespace kvaro::readers {

// One QSO line on its own: what the reader makes of a line, and what a test
// or a program gives a log.
struct CabrilloQso {
  std::size_t line = 0;   // 1 for the file's first line
  bool xQso = false;      // an X-QSO: line: no credit for the log, evidence for the other station
  bool readable = false;  // false: the line could not be read, and only `line` holds
  std::uint32_t freqKhz = 0;  // 0 for a band designator
  std::string band;           // the ADIF band, "20m"; empty when the frequency lies in no band
  std::string mode;           // as written, upper case: CW, PH, RY, FM, DG
  UtcMinute minute{};         // the line's date and time
  std::string sentCall, sentRst, sentExch, call, rcvdRst, rcvdExch;
  std::string transmitter;  // the transmitter number of a multi-transmitter log, when given
};

class CabrilloQsos {
  enum Text : std::size_t {
    kBand,
    kMode,
    kSentCall,
    kSentRst,
    kSentExch,
    kCall,
    kRcvdRst,
    kRcvdExch,
    kTransmitter,
    kTexts
  };
  struct Packed {
    std::int64_t minute = 0;  // MinuteNumber
    std::uint32_t line = 0, freqKhz = 0;
    std::uint32_t textAt = 0;                      // where its texts begin in the buffer
    std::array<std::uint16_t, kTexts> textEnds{};  // where each ends, from textAt
    std::uint8_t flags = 0;
  };

 public:
  // One line, read in place: valid while its log is not added to.
  class Line {
   public:
    std::size_t line() const { return p_->line; }
    bool xQso() const { return (p_->flags & kXQso) != 0; }
    bool readable() const { return (p_->flags & kReadable) != 0; }
    std::uint32_t freqKhz() const { return p_->freqKhz; }
    UtcMinute minute() const { return UtcMinute{std::chrono::minutes{p_->minute}}; }
    std::string_view band() const { return Field(kBand); }
    std::string_view mode() const { return Field(kMode); }
    std::string_view sentCall() const { return Field(kSentCall); }
    std::string_view sentRst() const { return Field(kSentRst); }
    std::string_view sentExch() const { return Field(kSentExch); }
    std::string_view call() const { return Field(kCall); }
    std::string_view rcvdRst() const { return Field(kRcvdRst); }
    std::string_view rcvdExch() const { return Field(kRcvdExch); }
    std::string_view transmitter() const { return Field(kTransmitter); }
    // The line on its own.
    CabrilloQso Value() const;

   private:
    friend class CabrilloQsos;
    Line(const Packed* p, const char* text) : p_(p), text_(text) {}
    std::string_view Field(Text t) const {
      const std::uint16_t begin = t == 0 ? 0 : p_->textEnds[t - 1];
      return {text_ + p_->textAt + begin, static_cast<std::size_t>(p_->textEnds[t] - begin)};
    }
    const Packed* p_;
    const char* text_;
  };

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Line;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Line;
    Iterator(const CabrilloQsos* qsos, std::size_t at) : qsos_(qsos), at_(at) {}
    Line operator*() const { return (*qsos_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const CabrilloQsos* qsos_;
    std::size_t at_;
  };

  // Adds a line. Its texts keep at most 65,535 bytes together, far more
  // than a line of a log may hold; the rest of them is cut off.
  void push_back(const CabrilloQso& q);
  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  Line operator[](std::size_t j) const { return Line(&lines_[j], text_.data()); }
  Line back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }
  // Gives back the room kept for lines still to come.
  void shrink_to_fit();

 private:
  static constexpr std::uint8_t kXQso = 1, kReadable = 2;
  std::vector<Packed> lines_;
  std::string text_;
};

}  // namespace kvaro::readers
