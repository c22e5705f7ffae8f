// A stand-in for the driver package installer tool, for the installer's
// Wine tests. It appends what it was given to the log file named by
// FAKE_DPINST_LOG (UTF-8 lines "key=value": its command line, the arguments
// after its own name, its working directory and its own path), then waits FAKE_DPINST_SLEEP_MS milliseconds and exits
// with FAKE_DPINST_EXIT (decimal or 0x hexadecimal; 0 when unset).
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring environment(const wchar_t* name) {
  std::vector<wchar_t> value(32768);
  const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  return length < value.size() ? std::wstring(value.data(), length) : std::wstring();
}

unsigned long number(const wchar_t* name) {
  const std::wstring text = environment(name);
  return text.empty() ? 0 : std::wcstoul(text.c_str(), nullptr, 0);
}

// The command line after the program name, split as the C runtime does.
std::wstring arguments_after_program(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

std::wstring current_directory() {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  return std::wstring(buffer.data(), length);
}

std::wstring module_path() {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::wstring(buffer.data(), length);
}

void append_log(const std::wstring& path, const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string utf8(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const wchar_t* line = GetCommandLineW();
  const std::wstring log = environment(L"FAKE_DPINST_LOG");
  if (!log.empty()) {
    append_log(log, L"command=" + std::wstring(line) + L"\narguments=" + arguments_after_program(line) +
                        L"\ndirectory=" + current_directory() + L"\nprogram=" + module_path() + L"\n");
  }
  Sleep(number(L"FAKE_DPINST_SLEEP_MS"));
  ExitProcess(static_cast<UINT>(number(L"FAKE_DPINST_EXIT")));
}
