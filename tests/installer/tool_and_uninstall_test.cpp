#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/KvDriverTool.h"
#include "installer/KvInstaller.h"
#include "installer/KvTables.h"
#include "tests/installer/FakeSystem.h"

namespace {

TEST(InstallerTool, StartsTheToolByItsFullQuotedPathInsideFiles) {
  FakeSystem system;
  system.program_directory_path = L"D:\\Camera Setup";
  KvDriverTool tool(system, true);
  EXPECT_EQ(tool.run(L"/sw /se"), 0u);
  ASSERT_EQ(system.runs.size(), 1u);
  EXPECT_EQ(system.runs[0].program, L"D:\\Camera Setup\\Files\\dpinst_x64.exe");
  EXPECT_EQ(system.runs[0].command_line, L"\"D:\\Camera Setup\\Files\\dpinst_x64.exe\" /sw /se");
  EXPECT_EQ(system.runs[0].working_directory, L"D:\\Camera Setup\\Files");
}

TEST(InstallerTool, ReportsFailureToStartWithTheTopBit) {
  FakeSystem no_start;
  no_start.can_start = false;
  EXPECT_EQ(KvDriverTool(no_start, false).run(L"/sw /se"), KvDriverTool::kFailedToStart);

  // Without its own folder the tool's path is unknown: nothing is started.
  FakeSystem no_folder;
  no_folder.have_program_directory = false;
  EXPECT_EQ(KvDriverTool(no_folder, true).run(L"/sw /se"), KvDriverTool::kFailedToStart);
  EXPECT_TRUE(no_folder.runs.empty());

  EXPECT_TRUE(KvDriverTool::failed(KvDriverTool::kFailedToStart));
  EXPECT_FALSE(KvDriverTool::failed(0x7fffffffu));
}

TEST(InstallerTool, RefusesACommandTooLongForTheSystemRatherThanCuttingIt) {
  const std::wstring arguments = L"/sw /se";
  // Quotes, a space and the closing NUL come on top of path and arguments.
  const std::size_t longest_path = KvDriverTool::kMaxCommandChars - arguments.size() - 4;
  std::wstring command;
  ASSERT_TRUE(KvDriverTool::build_command(std::wstring(longest_path, L'p'), arguments, command));
  EXPECT_EQ(command.size() + 1, KvDriverTool::kMaxCommandChars);
  EXPECT_EQ(command.substr(command.size() - arguments.size() - 2), L"\" " + arguments);
  EXPECT_FALSE(KvDriverTool::build_command(std::wstring(longest_path + 1, L'p'), arguments, command));
  EXPECT_TRUE(command.empty());

  FakeSystem system;
  system.program_directory_path = L"C:\\" + std::wstring(KvDriverTool::kMaxCommandChars, L'x');
  EXPECT_EQ(KvDriverTool(system, true).run(arguments), KvDriverTool::kFailedToStart);
  EXPECT_TRUE(system.runs.empty());
}

TEST(InstallerUninstall, RunsTheToolAndDeletesFileAndKeyWhateverTheDeleteFlag) {
  for (const bool remove_software : {false, true}) {
    FakeSystem system;
    system.system_root_path = L"E:\\WINNT";
    KvDriverTool tool(system, true);
    KvInstaller installer(system, tool, kv_product_tables());
    EXPECT_EQ(installer.uninstall(remove_software), 0);
    EXPECT_EQ(system.tool_arguments(), std::vector<std::wstring>{remove_software ? L"/sw /u korvankq5.inf /d"
                                                                                 : L"/sw /u korvankq5.inf"});
    EXPECT_EQ(system.deleted_files, std::vector<std::wstring>{L"E:\\WINNT\\system32\\kvikq5.dll"});
    ASSERT_EQ(system.deleted_keys.size(), 1u);
    EXPECT_EQ(system.deleted_keys[0].root, KvRootKey::current_user);
    EXPECT_EQ(system.deleted_keys[0].sub_key, L"Software\\Korvan Zazarod\\KvViewKQ5");
  }
}

TEST(InstallerUninstall, GoesOnPastEveryFailure) {
  FakeSystem system;
  system.can_start = false;
  system.have_system_root = false;
  system.deletions_succeed = false;
  KvDriverTool tool(system, false);
  KvInstaller installer(system, tool, kv_product_tables());
  EXPECT_EQ(installer.uninstall(true), 0);
  // No system root: no file path can be formed, but the key still goes.
  EXPECT_TRUE(system.deleted_files.empty());
  EXPECT_EQ(system.deleted_keys.size(), 1u);
}

// Tables with entries in scattered slots: empty ones between and after them
// are skipped, and the last slot is still reached.
KvTables scattered_tables() {
  KvTables tables = {};
  std::wcscpy(tables.packages[1], L"first.inf");
  std::wcscpy(tables.packages[KvTables::kPackageSlots - 1], L"last.inf");
  std::wcscpy(tables.files[0], L"system32\\a.dll");
  std::wcscpy(tables.files[KvTables::kFileSlots - 1], L"system32\\drivers\\b.sys");
  tables.keys[2] = {KvRootKey::local_machine, L"Software\\A"};
  tables.keys[KvTables::kKeySlots - 1] = {KvRootKey::current_user, L"Software\\B"};
  // A key text without a root is an empty slot too.
  std::wcscpy(tables.keys[4].sub_key, L"Software\\NoRoot");
  return tables;
}

TEST(InstallerUninstall, SkipsEmptySlots) {
  const KvTables tables = scattered_tables();
  FakeSystem system;
  KvDriverTool tool(system, true);
  KvInstaller installer(system, tool, tables);
  installer.uninstall(false);
  EXPECT_EQ(system.tool_arguments(), (std::vector<std::wstring>{L"/sw /u first.inf", L"/sw /u last.inf"}));
  EXPECT_EQ(system.deleted_files,
            (std::vector<std::wstring>{L"C:\\Windows\\system32\\a.dll", L"C:\\Windows\\system32\\drivers\\b.sys"}));
  ASSERT_EQ(system.deleted_keys.size(), 2u);
  EXPECT_EQ(system.deleted_keys[0].root, KvRootKey::local_machine);
  EXPECT_EQ(system.deleted_keys[0].sub_key, L"Software\\A");
  EXPECT_EQ(system.deleted_keys[1].root, KvRootKey::current_user);
  EXPECT_EQ(system.deleted_keys[1].sub_key, L"Software\\B");
}

TEST(InstallerTables, ProductTablesHoldOneEntryEachAndEmptySlots) {
  const KvTables& tables = kv_product_tables();
  EXPECT_STREQ(tables.packages[0], L"korvankq5.inf");
  EXPECT_STREQ(tables.files[0], L"system32\\kvikq5.dll");
  EXPECT_EQ(tables.keys[0].root, KvRootKey::current_user);
  EXPECT_STREQ(tables.keys[0].sub_key, L"Software\\Korvan Zazarod\\KvViewKQ5");
  for (std::size_t i = 1; i < KvTables::kPackageSlots; ++i) EXPECT_EQ(tables.packages[i][0], L'\0') << i;
  for (std::size_t i = 1; i < KvTables::kFileSlots; ++i) EXPECT_EQ(tables.files[i][0], L'\0') << i;
  for (std::size_t i = 1; i < KvTables::kKeySlots; ++i) EXPECT_EQ(tables.keys[i].root, KvRootKey::none) << i;
}

}  // namespace
