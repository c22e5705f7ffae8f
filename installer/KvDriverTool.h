#pragma once
// KvDriverTool: runs the driver package installer tool shipped beside the
// installer. The tool runs with administrator rights, so it is never looked
// up through a search path: it is started by its full path,
// <installer folder>\Files\dpinst_x64.exe (or dpinst_x86.exe on a 32-bit
// system), quoted at the head of its command line, with that Files folder as
// its working directory. The installer's own current directory is never
// changed.
//
// Only the top bit of the tool's exit code has a meaning: set, it failed.
// A tool that cannot be started (no installer folder, a command too long for
// the system, or a failed start) reports kFailedToStart.
//
// Holds a reference to the system, which must outlive it. Thread safety: none.

#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/KvSystem.h"

class KvDriverTool {
 public:
  static constexpr std::uint32_t kFailedToStart = 0x80000000u;
  // The longest command line the system accepts, the closing NUL included.
  static constexpr std::size_t kMaxCommandChars = 32767;

  KvDriverTool(KvSystem& system, bool system_is_64bit);

  // Runs the tool with `arguments`; its exit code, or kFailedToStart.
  std::uint32_t run(const std::wstring& arguments);

  static bool failed(std::uint32_t exit_code) { return (exit_code & 0x80000000u) != 0; }

  // The quoted tool path, a space and the arguments. False, leaving `command`
  // empty, when the result would not fit kMaxCommandChars: it is refused,
  // never cut short.
  static bool build_command(const std::wstring& tool_path, const std::wstring& arguments,
                            std::wstring& command);

  const wchar_t* tool_name() const { return m_system_is_64bit ? L"dpinst_x64.exe" : L"dpinst_x86.exe"; }

 private:
  KvSystem& m_system;
  bool m_system_is_64bit;
};
