// kvprobe: looks at the installer's wizard from outside, for the wizard
// tests. It finds the top-level wizard window by its title and prints, on
// standard output:
//   kvprobe wait SECONDS   nothing; status 0 once the wizard shows a page, 1 on time-out
//   kvprobe gone SECONDS   nothing; status 0 once no wizard window is left, 1 on time-out
//   kvprobe state          "page=N" (0 welcome, 1 install, 2 uninstall, 3 finish), then a
//                          line per control of the page: "control ID enabled visible checked TEXT",
//                          then a line per sheet button: "button NAME enabled visible"
//   kvprobe rect           "WIDTHxHEIGHT+X+Y" of the wizard window on the screen
//   kvprobe centre ID      "X Y", the screen centre of control ID (page first, then sheet)
// Status 2 when the wizard is not there or the command is not understood.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t kSheetTitle[] = L"KorvanKQ5 Installer Utility";

HWND find_sheet() {
  const HWND sheet = FindWindowW(nullptr, kSheetTitle);
  return sheet && IsWindowVisible(sheet) ? sheet : nullptr;
}

HWND current_page(HWND sheet) {
  DWORD_PTR page = 0;
  if (!SendMessageTimeoutW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0, SMTO_ABORTIFHUNG, 2000, &page)) return nullptr;
  return reinterpret_cast<HWND>(page);
}

std::string utf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
  if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::wstring window_text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

bool wait_for(bool (*ready)(), double seconds) {
  for (DWORD waited = 0; waited <= seconds * 1000; waited += 100) {
    if (ready()) return true;
    Sleep(100);
  }
  return false;
}

bool page_shown() {
  const HWND sheet = find_sheet();
  return sheet && current_page(sheet);
}

bool sheet_gone() { return FindWindowW(nullptr, kSheetTitle) == nullptr; }

BOOL CALLBACK print_control(HWND control, LPARAM page) {
  if (GetParent(control) != reinterpret_cast<HWND>(page)) return TRUE;
  DWORD_PTR checked = 0;
  SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &checked);
  std::printf("control %d %d %d %d %s\n", GetDlgCtrlID(control), IsWindowEnabled(control) ? 1 : 0,
              IsWindowVisible(control) ? 1 : 0, static_cast<int>(checked), utf8(window_text(control)).c_str());
  return TRUE;
}

int print_state(HWND sheet) {
  const HWND page = current_page(sheet);
  if (!page) return 2;
  DWORD_PTR index = 0;
  SendMessageTimeoutW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0, SMTO_ABORTIFHUNG, 2000, &index);
  std::printf("page=%d\n", static_cast<int>(index));
  EnumChildWindows(page, print_control, reinterpret_cast<LPARAM>(page));
  const struct {
    const char* name;
    int id;
  } buttons[] = {{"back", 0x3023}, {"next", 0x3024}, {"finish", 0x3025}, {"cancel", IDCANCEL}};
  for (const auto& button : buttons) {
    const HWND window = GetDlgItem(sheet, button.id);
    std::printf("button %s %d %d\n", button.name, window && IsWindowEnabled(window) ? 1 : 0,
                window && IsWindowVisible(window) ? 1 : 0);
  }
  return 0;
}

int print_centre(HWND sheet, int id) {
  const HWND page = current_page(sheet);
  HWND control = page ? GetDlgItem(page, id) : nullptr;
  if (!control) control = GetDlgItem(sheet, id);
  RECT rect = {};
  if (!control || !GetWindowRect(control, &rect)) return 2;
  std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"wait" && argc > 2) return wait_for(page_shown, std::wcstod(argv[2], nullptr)) ? 0 : 1;
  if (command == L"gone" && argc > 2) return wait_for(sheet_gone, std::wcstod(argv[2], nullptr)) ? 0 : 1;
  const HWND sheet = find_sheet();
  if (!sheet) return 2;
  if (command == L"state") return print_state(sheet);
  if (command == L"centre" && argc > 2) return print_centre(sheet, std::wcstol(argv[2], nullptr, 0));
  if (command == L"rect") {
    RECT rect = {};
    GetWindowRect(sheet, &rect);
    std::printf("%ldx%ld+%ld+%ld\n", rect.right - rect.left, rect.bottom - rect.top, rect.left, rect.top);
    return 0;
  }
  return 2;
}
