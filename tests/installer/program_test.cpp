#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "installer/KvDriverTool.h"
#include "installer/KvProgram.h"
#include "installer/KvTables.h"
#include "tests/installer/FakeSystem.h"

namespace {

int run(FakeSystem& system, FakeFrontEnd& front_end, const std::vector<std::wstring>& arguments) {
  return kv_run_program(system, front_end, arguments, kv_product_tables());
}

struct SilentInstallCase {
  std::uint32_t tool_exit_code;
  bool can_start;
  int expected_exit;
};

TEST(InstallerProgram, SilentInstallExitCodeFollowsTheToolsTopBit) {
  const SilentInstallCase cases[] = {
      {0, true, 0},           {1, true, 0},           {0x40000001u, true, 0}, {0x7fffffffu, true, 0},
      {0x80000001u, true, 1}, {0x80000000u, true, 1}, {0xffffffffu, true, 1}, {0, false, 1},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    FakeFrontEnd front_end;
    system.tool_exit_code = c.tool_exit_code;
    system.can_start = c.can_start;
    EXPECT_EQ(run(system, front_end, {L"-i"}), c.expected_exit) << std::hex << c.tool_exit_code;
    const std::vector<std::wstring> expected_runs =
        c.can_start ? std::vector<std::wstring>{L"/sw /se"} : std::vector<std::wstring>{};
    EXPECT_EQ(system.tool_arguments(), expected_runs);
    EXPECT_TRUE(system.deleted_files.empty());
    EXPECT_EQ(front_end.wizards, 0);
  }
}

TEST(InstallerProgram, SilentInstallWinsOverUninstall) {
  FakeSystem system;
  FakeFrontEnd front_end;
  system.tool_exit_code = 0x80000001u;
  EXPECT_EQ(run(system, front_end, {L"-u", L"-i"}), 1);
  EXPECT_EQ(system.tool_arguments(), std::vector<std::wstring>{L"/sw /se"});
  EXPECT_TRUE(system.deleted_keys.empty());
}

TEST(InstallerProgram, SilentUninstallAlwaysExitsWithZero) {
  for (const bool can_start : {true, false}) {
    FakeSystem system;
    FakeFrontEnd front_end;
    system.can_start = can_start;
    system.tool_exit_code = 0x80000005u;
    system.deletions_succeed = false;
    EXPECT_EQ(run(system, front_end, {L"/U", L"/D"}), 0);
    if (can_start) {
      EXPECT_EQ(system.tool_arguments(), std::vector<std::wstring>{L"/sw /u korvankq5.inf /d"});
    }
    EXPECT_EQ(system.deleted_files.size(), 1u);
    EXPECT_EQ(system.deleted_keys.size(), 1u);
    EXPECT_EQ(front_end.wizards, 0);
  }
}

TEST(InstallerProgram, WithoutSilentSwitchTheWizardRunsAndExitsWithZero) {
  for (const auto& arguments : {std::vector<std::wstring>{}, {L"/x", L"/i"}, {L"-d"}}) {
    FakeSystem system;
    FakeFrontEnd front_end;
    front_end.wizard_script = [](KvWizardFlow& flow) { flow.run_install(); };
    system.tool_exit_code = 0x80000001u;
    EXPECT_EQ(run(system, front_end, arguments), 0);
    EXPECT_EQ(front_end.wizards, 1);
    EXPECT_EQ(system.tool_arguments(), std::vector<std::wstring>{L"/sw /se"});
  }
}

struct AdministratorCase {
  bool test_works;
  bool member;
  std::vector<std::wstring> arguments;
  int expected_messages;
};

TEST(InstallerProgram, WithoutAdministratorRightsNothingRunsAndTheExitCodeIsZero) {
  const AdministratorCase cases[] = {
      {true, false, {}, 1},
      {true, false, {L"/x"}, 1},
      {true, false, {L"/i"}, 0},
      {true, false, {L"-u", L"-d"}, 0},
      // A failing membership test counts as not a member.
      {false, true, {}, 1},
      {false, true, {L"-I"}, 0},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    FakeFrontEnd front_end;
    system.administrator_test_works = c.test_works;
    system.administrator = c.member;
    system.tool_exit_code = 0x80000001u;
    EXPECT_EQ(run(system, front_end, c.arguments), 0);
    EXPECT_EQ(front_end.administrator_messages, c.expected_messages) << c.arguments.size();
    EXPECT_EQ(front_end.wizards, 0);
    EXPECT_TRUE(system.runs.empty());
    EXPECT_TRUE(system.deleted_files.empty());
    EXPECT_TRUE(system.deleted_keys.empty());
  }
}

TEST(InstallerProgram, FailingEmulationQueryExitsWithZeroDoingNothing) {
  for (const auto& arguments : {std::vector<std::wstring>{}, {L"/i"}, {L"/u"}}) {
    FakeSystem system;
    FakeFrontEnd front_end;
    system.wow64_query_works = false;
    system.tool_exit_code = 0x80000001u;
    EXPECT_EQ(run(system, front_end, arguments), 0);
    EXPECT_EQ(front_end.wizards, 0);
    EXPECT_EQ(front_end.administrator_messages, 0);
    EXPECT_TRUE(system.runs.empty());
    EXPECT_TRUE(system.deleted_files.empty());
  }
}

struct BitnessCase {
  bool wow64;
  unsigned architecture;
  const wchar_t* tool;
};

TEST(InstallerProgram, ToolBitnessFollowsTheSystem) {
  const BitnessCase cases[] = {
      {false, 9, L"dpinst_x64.exe"},  // x64
      {true, 0, L"dpinst_x64.exe"},   // 32-bit program on a 64-bit system
      {false, 0, L"dpinst_x86.exe"},  // x86
      {false, 12, L"dpinst_x86.exe"}, // neither x64 nor emulated
  };
  for (const auto& c : cases) {
    FakeSystem system;
    FakeFrontEnd front_end;
    system.wow64 = c.wow64;
    system.architecture = c.architecture;
    run(system, front_end, {L"/i"});
    ASSERT_EQ(system.runs.size(), 1u);
    EXPECT_EQ(system.runs[0].program, std::wstring(L"C:\\Program Files\\Korvan\\Files\\") + c.tool);
  }
}

}  // namespace
