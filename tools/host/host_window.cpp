/*
 * Creates a visible top-level window that plays the host logger's main window, and supplies small
 * text helpers that describe the windows the plug-in opens. The window is meant to be created
 * once, before any export runs, so that boxes the plug-in opens can be told apart as owned by the
 * host or by something else.
 */
#include "tools/host/host_window.h"

namespace host {

HWND CreateHostWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "KvaroHostLogger";
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // The result is not checked, so a second registration of the same class name goes unnoticed and
  // CreateWindowExA still looks the class up by name.
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Host logger", WS_OVERLAPPEDWINDOW, 0,
                                0, 600, 400, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  // Foreground and active, so that a box the plug-in opens with no explicit owner can take this
  // window as its owner, which OwnerName then reports as "host".
  SetForegroundWindow(window);
  SetActiveWindow(window);
  // Let the window take its first messages, as a host's message loop would.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  return window;
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  // One extra byte for the terminator that GetWindowTextA always writes; an empty caption gives
  // length 0 and a one-byte buffer.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  // A failed read returns 0, so the text shrinks to empty; a shorter read than the length trims
  // the unused bytes.
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// "none" for a window with no owner, "host" for the window from CreateHostWindow, "other" for any
// other owner.
std::string OwnerName(HWND owner, HWND hostWindow) {
  if (!owner) return "none";
  return owner == hostWindow ? "host" : "other";
}

}  // namespace host
