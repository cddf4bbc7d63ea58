/*
 * Plays the operator in the entrant dialog, called from BoxWatcher's thread for each such dialog
 * it finds. Report walks the dialog and each of its child windows and converts every pixel measure
 * into dialog units through DialogUnits, so the sizes compare with the template's.
 * DriveEntrantDialog first takes that report, then carries out the planned actions in order, and
 * ends with exactly one Press. Press only posts messages, so the dialog closes on its own thread
 * after DriveEntrantDialog has returned.
 */
#include "tools/host/dialog_driver.h"

#include <cstdio>

#include "tools/host/host_window.h"
#include "tools/host/screenshot.h"
#include "tools/session/session_script.h"

namespace host {
namespace {

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Pixels to dialog units, from the dialog's own base units.
struct DialogUnits {
  // MapDialogRect turns 4 horizontal and 8 vertical dialog units into pixels, so x and y hold
  // pixels per 4 and per 8 units. With x = 7, 350 pixels give MulDiv(350, 4, 7) = 200 units.
  explicit DialogUnits(HWND dialog) {
    RECT base = {0, 0, 4, 8};
    MapDialogRect(dialog, &base);
    x = base.right;
    y = base.bottom;
  }
  // A zero base gives 0 instead of a division by zero.
  int X(int pixels) const { return x ? MulDiv(pixels, 4, x) : 0; }
  int Y(int pixels) const { return y ? MulDiv(pixels, 8, y) : 0; }
  int x, y;
};

// Each flag name comes with a leading space, so the result appends directly after the place text.
std::string Styles(HWND control, const std::string& kind) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  std::string out;
  const auto add = [&out](bool on, const char* name) {
    if (on) out += std::string(" ") + name;
  };
  // A dialog draws a bordered box with a sunken edge instead.
  add((style & WS_BORDER) || (GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE), "border");
  add(style & WS_VSCROLL, "vscroll");
  add(style & WS_TABSTOP, "tabstop");
  if (kind == "Edit") {
    add(style & ES_MULTILINE, "multiline");
    add(style & ES_WANTRETURN, "wantreturn");
    add(style & ES_AUTOHSCROLL, "autohscroll");
    add(style & ES_AUTOVSCROLL, "autovscroll");
  } else if (kind == "ComboBox") {
    // The low two bits hold the combo box type, and the drop-down list type is 3. A plain bit test
    // for CBS_DROPDOWN (2) would also match it, so the value is compared whole.
    add((style & 3) == CBS_DROPDOWN, "dropdown");
    add(style & CBS_AUTOHSCROLL, "autohscroll");
    add(style & CBS_SORT, "sorted");
  } else if (kind == "Button") {
    // The button type is the low four bits, compared whole for the same reason.
    add((style & 0xF) == BS_DEFPUSHBUTTON, "default");
  }
  return out;
}

// Lists each item in quotes, separated by commas, then the selected index, which is -1 when
// nothing is chosen. The buffer has room for the terminating zero and is then cut back. A negative
// length counts as an empty item.
std::string ComboItems(HWND combo) {
  std::string out;
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    std::string item(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    out += (i ? ",\"" : "\"") + item + "\"";
  }
  return out + " selected=" + std::to_string(SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

std::string Report(HWND dialog, HWND hostWindow) {
  const HWND owner = GetWindow(dialog, GW_OWNER);
  const DialogUnits du(dialog);
  RECT client;
  GetClientRect(dialog, &client);
  // The size is the client area in dialog units. owner-takes-input is "no" when the owner window
  // is disabled, as it is under a modal dialog.
  std::string out =
      "dialog caption=\"" + WindowText(dialog) + "\" owner=" + OwnerName(owner, hostWindow) +
      " owner-takes-input=" + (owner && IsWindowEnabled(owner) ? "yes" : "no") +
      " size=" + std::to_string(du.X(client.right)) + "x" + std::to_string(du.Y(client.bottom)) +
      (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU ? " closebox" : "") + "\n";
  LOGFONTA font = {};
  if (HFONT handle = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0))) {
    GetObjectA(handle, sizeof font, &font);
    HDC screen = GetDC(nullptr);
    // The height's magnitude in pixels becomes points at the screen's DPI: 16 pixels at 96 DPI
    // give 12pt.
    const int points = MulDiv(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, 72,
                              GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    out += std::string("font \"") + font.lfFaceName + "\" " + std::to_string(points) + "pt\n";
  }
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(c, &r);
    // Converts the screen rectangle into the dialog's client coordinates, treating it as two
    // points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    const std::string kind = ClassOf(c);
    char place[96];
    std::snprintf(place, sizeof place, " at %d,%d size %dx%d", du.X(r.left), du.Y(r.top),
                  du.X(r.right - r.left), du.Y(r.bottom - r.top));
    // The id passes through short, so a label's 0xFFFF prints as -1.
    out += "control " + std::to_string(static_cast<int>(static_cast<short>(GetDlgCtrlID(c)))) +
           " " + kind + place + Styles(c, kind) + " text=\"" +
           kvaro::session::EscapeText(WindowText(c)) + "\"\n";
    if (kind == "ComboBox") out += "  items " + ComboItems(c) + "\n";
  }
  return out;
}

void Press(HWND dialog, const std::string& how) {
  if (how == "ok" || how == "cancel") {
    PostMessageA(GetDlgItem(dialog, how == "ok" ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
  } else if (how == "escape") {
    // The key goes where the keyboard focus is, as a real key press would.
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    HWND target = dialog;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus)
      target = gui.hwndFocus;
    // The lParam holds a repeat count of 1 and Escape's scan code 1. The key-up also sets the
    // previous-state and transition bits.
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  } else {
    // Any other word, "close" among them, sends the command the title bar's close box sends.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

}  // namespace

// Message boxes share this class, so the caption alone tells the two apart.
bool IsEntrantDialog(HWND window) {
  return ClassOf(window) == "#32770" && WindowText(window) == kEntrantDialogCaption &&
         IsWindowVisible(window);
}

std::string DriveEntrantDialog(HWND dialog, const std::vector<DialogAction>& actions,
                               HWND hostWindow) {
  // The report is taken before any action, so it shows the dialog as it opened.
  std::string out = Report(dialog, hostWindow);
  for (const DialogAction& a : actions) {
    switch (a.kind) {
      case DialogAction::Type:
        // Sets the control's text directly, without keystrokes.
        SetDlgItemTextA(dialog, a.id, a.text.c_str());
        out +=
            "typed " + std::to_string(a.id) + " \"" + kvaro::session::EscapeText(a.text) + "\"\n";
        break;
      case DialogAction::Pick: {
        // Pick works on the dialog's first combo box. A text with no exact match (case ignored)
        // gives -1, and CB_SETCURSEL with -1 clears the selection; the "shown" text reports which
        // happened.
        HWND combo = FindWindowExA(dialog, nullptr, "ComboBox", nullptr);
        const LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(a.text.c_str()));
        SendMessageA(combo, CB_SETCURSEL, index, 0);
        out += "picked \"" + a.text + "\" shown \"" + WindowText(combo) + "\"\n";
        break;
      }
      case DialogAction::Shot:
        Sleep(500);  // let the dialog paint what it shows
        out += std::string("picture ") + (SaveWindowPicture(dialog, a.text) ? "saved" : "failed") +
               "\n";
        break;
      case DialogAction::Press:
        Press(dialog, a.text);
        // A Press ends the plan, and any actions after it are not carried out.
        return out + "pressed " + a.text + "\n";
    }
  }
  Press(dialog, "ok");
  return out + "pressed ok\n";
}

}  // namespace host
