#include "installer/KvProgram.h"

#include "installer/KvDriverTool.h"
#include "installer/KvInstaller.h"
#include "installer/KvSwitches.h"

namespace {

bool has_administrator_rights(KvSystem& system) {
  bool member = false;
  return system.is_administrator(member) && member;
}

}  // namespace

bool kv_system_is_64bit(KvSystem& system, bool& is_64bit) {
  bool emulated = false;
  if (!system.is_wow64(emulated)) return false;
  is_64bit = emulated || system.processor_architecture() == kKvArchitectureX64;
  return true;
}

int kv_run_program(KvSystem& system, KvFrontEnd& front_end, const std::vector<std::wstring>& arguments,
                   const KvTables& tables) {
  const KvSwitches switches = KvSwitches::parse(arguments);
  if (!has_administrator_rights(system)) {
    if (!switches.any()) front_end.show_not_administrator();
    return 0;
  }
  bool is_64bit = false;
  if (!kv_system_is_64bit(system, is_64bit)) return 0;

  KvDriverTool tool(system, is_64bit);
  KvInstaller installer(system, tool, tables);
  if (switches.silent_install()) return KvDriverTool::failed(installer.install()) ? 1 : 0;
  if (switches.silent_uninstall()) return installer.uninstall(switches.remove_software);
  KvWizardFlow flow(installer);
  front_end.run_wizard(flow);
  return 0;
}
