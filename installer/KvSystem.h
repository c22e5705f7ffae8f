#pragma once
// KvSystem: the few operating-system services the installer needs, behind one
// small interface so the installer's decisions (switches, tables, tool command
// lines, exit codes, the uninstall sequence) run and are tested anywhere. The
// Windows implementation lives in win32/; tests supply a fake.
//
// The interface owns nothing it is given. Thread safety: none (the installer
// is single-threaded).

#include <cstdint>
#include <string>

// The registry roots the key table can name; none marks an empty slot.
enum class KvRootKey { none, current_user, local_machine };

class KvSystem {
 public:
  virtual ~KvSystem() = default;

  // Starts `program` (a full path, never searched for) with `command_line`
  // (which repeats the quoted program path first), in `working_directory`,
  // inheriting no handles, and waits for it without a time limit. False when
  // it could not be started; otherwise its 32-bit exit code is in exit_code.
  virtual bool run_process(const std::wstring& program, const std::wstring& command_line,
                           const std::wstring& working_directory, std::uint32_t& exit_code) = 0;
  // The folder that holds the installer's own executable, without a trailing
  // separator. False when it cannot be read whole.
  virtual bool program_directory(std::wstring& directory) = 0;
  // The system's Windows folder (the system root), as the system reports it.
  virtual bool system_root(std::wstring& directory) = 0;
  virtual bool delete_file(const std::wstring& path) = 0;
  virtual bool delete_registry_key(KvRootKey root, const std::wstring& sub_key) = 0;
  // Membership of the process token in the built-in administrators group.
  // False when the test itself fails.
  virtual bool is_administrator(bool& member) = 0;
  // Whether the process runs under 32-bit emulation on a 64-bit system.
  // False when the query fails.
  virtual bool is_wow64(bool& emulated) = 0;
  // The processor architecture the system information reports (9 is x64).
  virtual unsigned processor_architecture() = 0;
};
