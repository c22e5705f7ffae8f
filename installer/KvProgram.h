#pragma once
// KvProgram: the installer's start-up decisions after the window class is
// registered. It parses the switches, requires administrator rights (showing
// the administrator message only when no switch was given), settles whether
// the system is 64-bit, then runs the silent install, the silent uninstall or
// the wizard, and returns the program's exit code: 1 only for a silent
// install whose tool failed or could not start, 0 in every other case.
//
// The two faces that need windows are behind KvFrontEnd. Thread safety: none.

#include <string>
#include <vector>

#include "installer/KvSystem.h"
#include "installer/KvTables.h"
#include "installer/KvWizardFlow.h"

class KvFrontEnd {
 public:
  virtual ~KvFrontEnd() = default;
  // The "KvInstall needs to be run as Administrator!" message box.
  virtual void show_not_administrator() = 0;
  // Runs the wizard modally over `flow`; returns when it closes.
  virtual void run_wizard(KvWizardFlow& flow) = 0;
};

// The processor architecture number of x64 in the system information.
constexpr unsigned kKvArchitectureX64 = 9;

// Whether the system is 64-bit: always under 32-bit emulation, otherwise when
// the processor architecture is x64. False when the emulation query fails.
bool kv_system_is_64bit(KvSystem& system, bool& is_64bit);

// `arguments` are those after the program name.
int kv_run_program(KvSystem& system, KvFrontEnd& front_end, const std::vector<std::wstring>& arguments,
                   const KvTables& tables);
