#include "installer/KvDriverTool.h"

KvDriverTool::KvDriverTool(KvSystem& system, bool system_is_64bit)
    : m_system(system), m_system_is_64bit(system_is_64bit) {}

std::uint32_t KvDriverTool::run(const std::wstring& arguments) {
  std::wstring folder;
  if (!m_system.program_directory(folder)) return kFailedToStart;
  const std::wstring files_folder = folder + L"\\Files";
  const std::wstring tool_path = files_folder + L"\\" + tool_name();
  std::wstring command;
  if (!build_command(tool_path, arguments, command)) return kFailedToStart;
  std::uint32_t exit_code = 0;
  if (!m_system.run_process(tool_path, command, files_folder, exit_code)) return kFailedToStart;
  return exit_code;
}

bool KvDriverTool::build_command(const std::wstring& tool_path, const std::wstring& arguments,
                                 std::wstring& command) {
  command.clear();
  // Two quotes, one space and the closing NUL besides the two texts.
  const std::size_t needed = tool_path.size() + arguments.size() + 4;
  if (needed > kMaxCommandChars) return false;
  command.reserve(needed);
  command += L'"';
  command += tool_path;
  command += L"\" ";
  command += arguments;
  return true;
}
