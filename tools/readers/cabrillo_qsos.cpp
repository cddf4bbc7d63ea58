#include "tools/readers/cabrillo_qsos.h"

#include <algorithm>
#include <limits>

namespace kvaro::readers {

CabrilloQso CabrilloQsos::Line::Value() const {
  CabrilloQso q;
  q.line = line();
  q.xQso = xQso();
  q.readable = readable();
  q.freqKhz = freqKhz();
  q.minute = minute();
  q.band = band();
  q.mode = mode();
  q.sentCall = sentCall();
  q.sentRst = sentRst();
  q.sentExch = sentExch();
  q.call = call();
  q.rcvdRst = rcvdRst();
  q.rcvdExch = rcvdExch();
  q.transmitter = transmitter();
  return q;
}

void CabrilloQsos::push_back(const CabrilloQso& q) {
  Packed p;
  p.minute = MinuteNumber(q.minute);
  p.line = static_cast<std::uint32_t>(
      std::min<std::size_t>(q.line, std::numeric_limits<std::uint32_t>::max()));
  p.freqKhz = q.freqKhz;
  p.textAt = static_cast<std::uint32_t>(text_.size());
  p.flags = static_cast<std::uint8_t>((q.xQso ? kXQso : 0) | (q.readable ? kReadable : 0));
  const std::string* texts[kTexts] = {&q.band, &q.mode,    &q.sentCall, &q.sentRst,    &q.sentExch,
                                      &q.call, &q.rcvdRst, &q.rcvdExch, &q.transmitter};
  std::size_t end = 0;
  for (std::size_t t = 0; t < kTexts; ++t) {
    const std::size_t size = std::min(texts[t]->size(), std::size_t{0xFFFF} - end);
    text_.append(*texts[t], 0, size);
    end += size;
    p.textEnds[t] = static_cast<std::uint16_t>(end);
  }
  lines_.push_back(p);
}

void CabrilloQsos::shrink_to_fit() {
  lines_.shrink_to_fit();
  text_.shrink_to_fit();
}

}  // namespace kvaro::readers
