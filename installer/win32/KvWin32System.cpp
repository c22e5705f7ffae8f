#include "installer/win32/KvWin32System.h"

#include <windows.h>

#include <vector>

namespace {

// The longest path the wide-character file functions accept.
constexpr DWORD kMaxPathChars = 32768;

// Reads a path through `read(buffer, size)`, which returns the characters
// written (without the NUL), 0 on failure, or at least `size` when the buffer
// was too small, as both GetModuleFileNameW and GetSystemWindowsDirectoryW
// do; the buffer grows up to kMaxPathChars. False rather than a truncated
// path.
template <class Read>
bool read_whole_path(Read read, std::wstring& path) {
  for (DWORD size = MAX_PATH; size <= kMaxPathChars; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = read(buffer.data(), size);
    if (length == 0) return false;
    if (length < size) {
      path.assign(buffer.data(), length);
      return true;
    }
  }
  return false;
}

HKEY root_handle(KvRootKey root) {
  switch (root) {
    case KvRootKey::current_user:
      return HKEY_CURRENT_USER;
    case KvRootKey::local_machine:
      return HKEY_LOCAL_MACHINE;
    case KvRootKey::none:
      break;
  }
  return nullptr;
}

}  // namespace

bool KvWin32System::run_process(const std::wstring& program, const std::wstring& command_line,
                                const std::wstring& working_directory, std::uint32_t& exit_code) {
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      working_directory.c_str(), &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL have_code = GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!have_code) return false;
  exit_code = code;
  return true;
}

bool KvWin32System::program_directory(std::wstring& directory) {
  std::wstring path;
  const bool read = read_whole_path(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); },
      path);
  const std::size_t separator = path.find_last_of(L"\\/");
  if (!read || separator == std::wstring::npos) return false;
  directory = path.substr(0, separator);
  return true;
}

bool KvWin32System::system_root(std::wstring& directory) {
  return read_whole_path(
      [](wchar_t* buffer, DWORD size) { return static_cast<DWORD>(GetSystemWindowsDirectoryW(buffer, size)); },
      directory);
}

bool KvWin32System::delete_file(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool KvWin32System::delete_registry_key(KvRootKey root, const std::wstring& sub_key) {
  const HKEY handle = root_handle(root);
  return handle != nullptr && RegDeleteKeyW(handle, sub_key.c_str()) == ERROR_SUCCESS;
}

bool KvWin32System::is_administrator(bool& member) {
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators)) {
    return false;
  }
  BOOL is_member = FALSE;
  const BOOL tested = CheckTokenMembership(nullptr, administrators, &is_member);
  FreeSid(administrators);
  member = is_member != FALSE;
  return tested != FALSE;
}

bool KvWin32System::is_wow64(bool& emulated) {
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) return false;
  emulated = wow64 != FALSE;
  return true;
}

unsigned KvWin32System::processor_architecture() {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  return info.wProcessorArchitecture;
}
