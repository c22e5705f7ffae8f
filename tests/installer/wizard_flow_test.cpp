#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "installer/KvDriverTool.h"
#include "installer/KvInstaller.h"
#include "installer/KvTables.h"
#include "installer/KvTexts.h"
#include "installer/KvWizardFlow.h"
#include "tests/installer/FakeSystem.h"

namespace {

// A flow over the product tables and a fake system.
struct FlowFixture {
  FakeSystem system;
  KvDriverTool tool{system, true};
  KvInstaller installer{system, tool, kv_product_tables()};
  KvWizardFlow flow{installer};
};

TEST(InstallerWizardFlow, StartsOnInstallWithSoftwareRemovalAndRoutesNext) {
  FlowFixture f;
  EXPECT_EQ(f.flow.mode(), KvMode::install);
  EXPECT_TRUE(f.flow.remove_software());
  EXPECT_EQ(f.flow.next_page(KvPage::welcome), KvPage::installing);
  // The install page skips the uninstall page.
  EXPECT_EQ(f.flow.next_page(KvPage::installing), KvPage::finish);
  f.flow.choose(KvMode::uninstall);
  EXPECT_EQ(f.flow.next_page(KvPage::welcome), KvPage::uninstalling);
  EXPECT_EQ(f.flow.next_page(KvPage::uninstalling), KvPage::finish);
}

struct FinishCase {
  KvMode mode;
  std::uint32_t tool_exit_code;
  bool can_start;
  const wchar_t* text;
};

TEST(InstallerWizardFlow, FinishTextFollowsModeAndOutcome) {
  const FinishCase cases[] = {
      {KvMode::install, 0, true, L"The KorvanKQ5 has been Installed Successfully!"},
      {KvMode::install, 0x40000001u, true, L"The KorvanKQ5 has been Installed Successfully!"},
      {KvMode::install, 0x80000001u, true, L"The KorvanKQ5 was Not Installed Successfully"},
      {KvMode::install, 0, false, L"The KorvanKQ5 was Not Installed Successfully"},
      {KvMode::uninstall, 0x80000001u, true, L"The KorvanKQ5 has been Uninstalled Successfully!"},
      {KvMode::uninstall, 0, false, L"The KorvanKQ5 has been Uninstalled Successfully!"},
  };
  for (const auto& c : cases) {
    FlowFixture f;
    f.system.tool_exit_code = c.tool_exit_code;
    f.system.can_start = c.can_start;
    f.flow.choose(c.mode);
    if (c.mode == KvMode::install) {
      f.flow.run_install();
    } else {
      f.flow.run_uninstall();
    }
    EXPECT_STREQ(f.flow.finish_text(), c.text) << std::hex << c.tool_exit_code;
  }
}

TEST(InstallerWizardFlow, UninstallPassesTheDeleteChoiceAndAlwaysDeletesFileAndKey) {
  for (const bool remove : {true, false}) {
    FlowFixture f;
    f.flow.choose(KvMode::uninstall);
    f.flow.set_remove_software(remove);
    f.flow.run_uninstall();
    EXPECT_EQ(f.system.tool_arguments(),
              std::vector<std::wstring>{remove ? L"/sw /u korvankq5.inf /d" : L"/sw /u korvankq5.inf"});
    EXPECT_EQ(f.system.deleted_files.size(), 1u);
    EXPECT_EQ(f.system.deleted_keys.size(), 1u);
  }
}

TEST(InstallerTexts, ProductWordIsSubstituted) {
  EXPECT_STREQ(kv_text::kSheetTitle, L"KorvanKQ5 Installer Utility");
  EXPECT_STREQ(kv_text::kWelcome, L"Welcome to the KorvanKQ5 Install/Uninstall Utility");
  EXPECT_STREQ(kv_text::kUninstallChoice, L"Uninstall KorvanKQ5 Device");
  EXPECT_STREQ(kv_text::kDeleteSoftware, L"Delete KorvanKQ5 Driver Software");
  EXPECT_STREQ(kv_text::kUninstalling, L"Please wait while the KorvanKQ5 drivers are being uninstalled...");
}

}  // namespace
