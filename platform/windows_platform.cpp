// The Windows side of the platform: the real message box, WinExec, the
// profile functions, the modal dialog from this library's resources, the
// file calls and the OLE date text of the user's default locale.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kvaro {
namespace {

// Converts with the ANSI code page in two passes: the first call returns the byte count, and the
// second fills a string of that size. The length is given explicitly, so no terminating zero is
// converted; a zero or negative length, or a failed conversion, gives an empty string.
std::string ToAnsi(const wchar_t* wide, int length) {
  if (length <= 0) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), size, nullptr, nullptr);
  return out;
}

// A BSTR that is freed however the code leaves.
struct BstrFree {
  void operator()(wchar_t* text) const { SysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<wchar_t, BstrFree>;

// FileId carries the HANDLE as an integer, stored there by CreateNewFile; this cast undoes that.
HANDLE Handle(FileId file) { return reinterpret_cast<HANDLE>(file.value); }

// Windows refuses to write into or replace a file with the read-only
// attribute; asking first gives the same answer where the file system would
// not refuse (Wine run as root).
bool IsReadOnly(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
    return false;
  // Callers that read the last error see the same code as when Windows itself refuses. A missing
  // file returns false, so a write may go on and create it.
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

// The module this code is linked into: the dialog templates are its resources.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  // FROM_ADDRESS finds the module that holds this function, which is the library rather than the
  // host executable; UNCHANGED_REFCOUNT takes no reference, so nothing has to be released.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// The controls of a real dialog window.
class WindowControls final : public DialogControls {
 public:
  explicit WindowControls(HWND dialog) : dialog_(dialog) {}

  std::string Text(int id) override {
    HWND control = GetDlgItem(dialog_, id);
    const int length = control ? GetWindowTextLengthA(control) : 0;
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    // The text is cut to the count actually copied, which may be below the length asked for first;
    // a missing control gives an empty string.
    const int got = GetWindowTextA(control, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
  }
  void SetText(int id, const std::string& text) override {
    SetDlgItemTextA(dialog_, id, text.c_str());
  }
  void AddComboItem(int id, const std::string& item) override {
    SendDlgItemMessageA(dialog_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  bool SelectComboItem(int id, const std::string& text) override {
    // A start index of -1 searches the list from its first item; no match returns false.
    return SendDlgItemMessageA(dialog_, id, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR;
  }

 private:
  HWND dialog_;
};

// Edit boxes take texts of any length, not only the default 30000 characters.
BOOL CALLBACK LiftTextLimit(HWND control, LPARAM) {
  char className[16] = {};
  GetClassNameA(control, className, sizeof className);
  if (lstrcmpiA(className, "Edit") == 0) SendMessageA(control, EM_SETLIMITTEXT, 0, 0);
  // TRUE keeps the enumeration going over every child. A class name longer than the buffer is cut
  // off, and so it never equals "Edit".
  return TRUE;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The handler pointer lives in DWLP_USER; messages that arrive before WM_INITDIALOG read zero
  // here, which is why OK checks for null.
  auto* handler = reinterpret_cast<DialogHandler*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // No exception may unwind through the window manager.
  try {
    switch (message) {
      case WM_INITDIALOG: {
        // Storing the pointer first and lifting the limits before OnInitDialog lets the handler's
        // SetText put long texts into the edit boxes.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        EnumChildWindows(dialog, &LiftTextLimit, 0);
        WindowControls controls(dialog);
        reinterpret_cast<DialogHandler*>(lParam)->OnInitDialog(controls);
        return TRUE;
      }
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && handler) {
          WindowControls controls(dialog);
          // OnOk reads the controls before EndDialog. If it throws, the catch below ends the
          // dialog as cancelled, so a failed OK never reports kDialogOk.
          handler->OnOk(controls);
          EndDialog(dialog, kDialogOk);
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, kDialogCancel);
          return TRUE;
        }
        return FALSE;
      case WM_CLOSE:
        EndDialog(dialog, kDialogCancel);
        return TRUE;
      default:
        return FALSE;
    }
  } catch (...) {
    EndDialog(dialog, kDialogCancel);
    return TRUE;
  }
}

class WindowsPlatform final : public Platform {
 public:
  void ShowMessage(const std::string& text, const char* caption, MessageIcon icon,
                   BoxOwner owner) override {
    HWND ownerWindow = owner == BoxOwner::ActiveWindow ? GetActiveWindow() : nullptr;
    // Only MessageIcon::Information shows an icon; every other value gives a plain box.
    const UINT style = MB_OK | (icon == MessageIcon::Information ? MB_ICONINFORMATION : 0);
    MessageBoxA(ownerWindow, text.c_str(), caption, style);
  }

  void StartProgram(const std::string& commandLine) override {
    // The result of WinExec is not checked, so a failed start goes unreported.
    WinExec(commandLine.c_str(), SW_SHOWNORMAL);
  }

  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback, const std::string& file) override {
    std::vector<char> buffer(kProfileBufferSize);
    const DWORD got =
        GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                 static_cast<DWORD>(buffer.size()), file.c_str());
    // The count excludes the terminating zero and is capped at kProfileValueMax, so a longer value
    // or fallback is cut.
    return std::string(buffer.data(), std::min<std::size_t>(got, kProfileValueMax));
  }

  bool WriteProfileString(const std::string& section, const std::string& key,
                          const std::string& value, const std::string& file) override {
    if (IsReadOnly(file)) return false;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) !=
           0;
  }

  int RunModalDialog(int templateId, DialogHandler& handler) override {
    // The host's active top-level window owns the dialog and is disabled
    // while it is open.
    HWND owner = GetActiveWindow();
    // GA_ROOT climbs from a focused child to its top-level window; with no active window, the
    // dialog has no owner.
    if (owner) owner = GetAncestor(owner, GA_ROOT);
    const INT_PTR result = DialogBoxParamA(ThisModule(), MAKEINTRESOURCEA(templateId), owner,
                                           &DialogProc, reinterpret_cast<LPARAM>(&handler));
    // DialogBoxParamA gives -1 when the dialog cannot be created. Every value other than kDialogOk
    // and -1, such as zero, counts as cancel.
    return result == kDialogOk ? kDialogOk : result == -1 ? kDialogFailed : kDialogCancel;
  }

  FileRead ReadWholeFile(const std::string& name) override {
    FileRead out;
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      out.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? FileRead::Missing
                       : FileRead::Failed;
      return out;
    }
    out.status = FileRead::Read;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      DWORD got = 0;
      // A read error marks the result Failed but keeps the bytes read so far; a read of zero bytes
      // is the end of the file.
      if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        out.status = FileRead::Failed;
        break;
      }
      if (got == 0) break;
      out.bytes.append(buffer.data(), got);
    }
    CloseHandle(file);
    return out;
  }

  NewFile CreateNewFile(const std::string& name) override {
    NewFile out;
    // CREATE_NEW fails on an existing file, and a share mode of zero keeps others out until
    // CloseFile; the caller owns the returned handle.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      out.status = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::Exists
                                                                               : NewFile::Failed;
      return out;
    }
    out.status = NewFile::Created;
    out.file.value = reinterpret_cast<std::intptr_t>(file);
    return out;
  }

  bool WriteToFile(FileId file, std::string_view bytes) override {
    while (!bytes.empty()) {
      // Each call writes at most 1 GiB, so the count fits a DWORD. A partial write loops on the
      // rest, and a write of zero bytes counts as failure so the loop cannot spin.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD put = 0;
      if (!::WriteFile(Handle(file), bytes.data(), chunk, &put, nullptr) || put == 0) return false;
      bytes.remove_prefix(put);
    }
    return true;
  }

  bool FlushToDisk(FileId file) override { return FlushFileBuffers(Handle(file)) != 0; }

  bool CloseFile(FileId file) override { return CloseHandle(Handle(file)) != 0; }

  bool RemoveFile(const std::string& name) override { return DeleteFileA(name.c_str()) != 0; }

  bool PutInPlace(const std::string& source, const std::string& target) override {
    if (IsReadOnly(target)) return false;
    // REPLACE_EXISTING lets the move overwrite the target; WRITE_THROUGH makes the call return
    // only once the move has reached the disk.
    return MoveFileExA(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  bool CreateIfMissing(const std::string& name) override {
    // OPEN_ALWAYS creates an empty file when none exists and leaves an existing one untouched; the
    // handle is needed only for that, so it is closed at once.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  std::string FormatLocaleDateTime(double oleDate) override {
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(oleDate, LOCALE_USER_DEFAULT, 0, &text)) || text == nullptr)
      return {};
    // Owning the BSTR frees it on every path out, also when ToAnsi throws.
    const OwnedBstr owned(text);
    return ToAnsi(owned.get(), static_cast<int>(SysStringLen(owned.get())));
  }
};

}  // namespace

Platform& NativePlatform() {
  // A function-local static: it is built on the first call, exists once per process, and is shared
  // by every caller.
  static WindowsPlatform platform;
  return platform;
}

}  // namespace kvaro
