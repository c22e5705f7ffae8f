#include "installer/KvInstaller.h"

KvInstaller::KvInstaller(KvSystem& system, KvDriverTool& tool, const KvTables& tables)
    : m_system(system), m_tool(tool), m_tables(tables) {}

std::uint32_t KvInstaller::install() { return m_tool.run(L"/sw /se"); }

int KvInstaller::uninstall(bool remove_software) {
  remove_packages(remove_software);
  delete_files();
  delete_registry_keys();
  return 0;
}

std::wstring KvInstaller::uninstall_arguments(const wchar_t* package, bool remove_software) {
  std::wstring arguments = L"/sw /u ";
  arguments += package;
  if (remove_software) arguments += L" /d";
  return arguments;
}

void KvInstaller::remove_packages(bool remove_software) {
  for (const auto& package : m_tables.packages) {
    if (package[0] != 0) m_tool.run(uninstall_arguments(package, remove_software));
  }
}

void KvInstaller::delete_files() {
  std::wstring root;
  if (!m_system.system_root(root)) return;
  for (const auto& file : m_tables.files) {
    if (file[0] != 0) m_system.delete_file(root + L"\\" + file);
  }
}

void KvInstaller::delete_registry_keys() {
  for (const auto& key : m_tables.keys) {
    if (key.root != KvRootKey::none) m_system.delete_registry_key(key.root, key.sub_key);
  }
}
