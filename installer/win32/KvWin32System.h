#pragma once
// KvWin32System: KvSystem on Win32 (process creation and waiting, the
// executable's folder, the system's Windows folder, file and registry key
// deletion, the administrators-group token test, the WOW64 and processor
// queries).
//
// Owns no handles between calls. Thread safety: none.

#include "installer/KvSystem.h"

class KvWin32System : public KvSystem {
 public:
  bool run_process(const std::wstring& program, const std::wstring& command_line,
                   const std::wstring& working_directory, std::uint32_t& exit_code) override;
  bool program_directory(std::wstring& directory) override;
  bool system_root(std::wstring& directory) override;
  bool delete_file(const std::wstring& path) override;
  bool delete_registry_key(KvRootKey root, const std::wstring& sub_key) override;
  bool is_administrator(bool& member) override;
  bool is_wow64(bool& emulated) override;
  unsigned processor_architecture() override;
};
