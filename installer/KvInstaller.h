#pragma once
// KvInstaller: the two operations both faces of the program perform. Install
// runs the driver tool with "/sw /se". Uninstall runs it with
// "/sw /u <package>" (plus " /d" to remove the driver software) for every
// package in the table, then deletes every listed file under the system root
// and every listed registry key, whatever the remove flag says; those
// deletions fail silently and uninstall always reports 0.
//
// Holds references to the system, the tool and the tables, which must outlive
// it. Thread safety: none.

#include <cstdint>
#include <string>

#include "installer/KvDriverTool.h"
#include "installer/KvSystem.h"
#include "installer/KvTables.h"

class KvInstaller {
 public:
  KvInstaller(KvSystem& system, KvDriverTool& tool, const KvTables& tables);

  // The tool's exit code (or KvDriverTool::kFailedToStart).
  std::uint32_t install();
  // Always 0: a failing removal shows nowhere.
  int uninstall(bool remove_software);

  static std::wstring uninstall_arguments(const wchar_t* package, bool remove_software);

 private:
  void remove_packages(bool remove_software);
  void delete_files();
  void delete_registry_keys();

  KvSystem& m_system;
  KvDriverTool& m_tool;
  const KvTables& m_tables;
};
