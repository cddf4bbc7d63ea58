/*
 * Describes a dialog resource as stored in the module, before any window exists, so it can be set
 * beside Report's view of the open dialog. Reader walks the classic template header and then each
 * item, field by field. It refuses any read past the data's end and remembers the failure, so a
 * short resource yields zeros and a closing "ends early" line. An extended template is only named,
 * not read.
 */
#include "tools/host/dialog_template.h"

#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Reads a template's WORD-aligned fields in order.
class Reader {
 public:
  // ok_ turns false at the first read past the end and stays false.
  Reader(const BYTE* data, DWORD size) : p_(data), begin_(data), end_(data + size) {}
  bool ok() const { return ok_; }
  WORD Word() {
    WORD w = 0;
    Take(&w, sizeof w);
    return w;
  }
  DWORD Dword() {
    DWORD d = 0;
    Take(&d, sizeof d);
    return d;
  }
  short Short() { return static_cast<short>(Word()); }
  // A string or an ordinal (0xFFFF followed by a number).
  std::string NameOrOrdinal() {
    const WORD first = Word();
    std::string out;
    if (first == 0xFFFF) return out.append("#").append(std::to_string(Word()));
    for (WORD c = first; ok_ && c != 0; c = Word()) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  // Items start on DWORD boundaries counted from the template's start.
  void AlignDword() {
    while (ok_ && (p_ - begin_) % 4 != 0) ++p_;
  }
  // A skip longer than what remains leaves the position unchanged and marks the reader failed.
  void Skip(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n)
      ok_ = false;
    else
      p_ += n;
  }

 private:
  void Take(void* out, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) {
      ok_ = false;
      return;
    }
    std::memcpy(out, p_, n);
    p_ += n;
  }
  const BYTE* p_;
  const BYTE* begin_;
  const BYTE* end_;
  bool ok_ = true;
};

// The predefined class ordinals are 0x80 to 0x82 and 0x85; any other ordinal stays as "#n".
std::string ClassName(const std::string& ordinal) {
  if (ordinal == "#128") return "BUTTON";
  if (ordinal == "#129") return "EDIT";
  if (ordinal == "#130") return "STATIC";
  if (ordinal == "#133") return "COMBOBOX";
  return ordinal;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

std::string DescribeDialogTemplate(HMODULE module, int id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return "template " + std::to_string(id) + " missing\n";
  Reader r(data, SizeofResource(module, found));

  const DWORD style = r.Dword();
  // An extended template begins with version 1 and the signature 0xFFFF. Read little-endian as one
  // DWORD, that signature is the high word.
  if (HIWORD(style) == 0xFFFF)
    return "template " + std::to_string(id) + " is an extended template\n";
  const DWORD exStyle = r.Dword();
  const WORD count = r.Word();
  const short x = r.Short(), y = r.Short(), cx = r.Short(), cy = r.Short();
  const std::string menu = r.NameOrOrdinal(), windowClass = r.NameOrOrdinal(),
                    caption = r.NameOrOrdinal();
  std::string out = "template " + std::to_string(id) + " at " + std::to_string(x) + "," +
                    std::to_string(y) + " size " + std::to_string(cx) + "x" + std::to_string(cy) +
                    " style " + Hex(style) + " exstyle " + Hex(exStyle) + " caption \"" + caption +
                    "\"";
  // The point size and face name are present only when DS_SETFONT is set.
  if (style & DS_SETFONT) {
    const WORD points = r.Word();
    out += " font \"" + r.NameOrOrdinal() + "\" " + std::to_string(points) + "pt";
  }
  // A menu or window class is only noted, not named.
  out += " controls " + std::to_string(count) +
         (menu.empty() && windowClass.empty() ? "" : " menu or class") + "\n";
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.AlignDword();
    const DWORD itemStyle = r.Dword();
    const DWORD itemExStyle = r.Dword();
    const short ix = r.Short(), iy = r.Short(), icx = r.Short(), icy = r.Short();
    const short itemId = r.Short();
    const std::string itemClass = ClassName(r.NameOrOrdinal());
    const std::string text = r.NameOrOrdinal();
    // Creation data is a size word followed by that many bytes.
    r.Skip(r.Word());  // creation data
    out += "  " + itemClass + " " + std::to_string(itemId) + " \"" + text + "\" at " +
           std::to_string(ix) + "," + std::to_string(iy) + " size " + std::to_string(icx) + "x" +
           std::to_string(icy) + " style " + Hex(itemStyle) +
           (itemExStyle ? " exstyle " + Hex(itemExStyle) : std::string()) + "\n";
  }
  if (!r.ok()) out += "template " + std::to_string(id) + " ends early\n";
  return out;
}

}  // namespace host
