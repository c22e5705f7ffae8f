#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/KvSwitches.h"

namespace {

struct SwitchCase {
  std::vector<std::wstring> arguments;
  bool install;
  bool uninstall;
  bool remove_software;
};

std::wstring joined(const std::vector<std::wstring>& arguments) {
  std::wstring text;
  for (const auto& argument : arguments) text += argument + L" ";
  return text;
}

TEST(InstallerSwitches, TableOfArguments) {
  const SwitchCase cases[] = {
      {{}, false, false, false},
      {{L"-i"}, true, false, false},
      {{L"/i"}, true, false, false},
      {{L"-I"}, true, false, false},
      {{L"/I"}, true, false, false},
      {{L"-u"}, false, true, false},
      {{L"/U"}, false, true, false},
      {{L"/U", L"/D"}, false, true, true},
      {{L"-d", L"-u"}, false, true, true},
      {{L"/d"}, false, false, true},
      {{L"-i", L"-u"}, true, true, false},
      // The first other argument stops the parsing.
      {{L"/x", L"/i"}, false, false, false},
      {{L"-u", L"install", L"-d"}, false, true, false},
      {{L"-i", L"-id"}, true, false, false},
      {{L"i"}, false, false, false},
      {{L"\\i"}, false, false, false},
      {{L"-"}, false, false, false},
      {{L""}, false, false, false},
      {{L"-u", L"", L"-d"}, false, true, false},
  };
  for (const auto& c : cases) {
    const KvSwitches switches = KvSwitches::parse(c.arguments);
    EXPECT_EQ(switches.install, c.install) << joined(c.arguments);
    EXPECT_EQ(switches.uninstall, c.uninstall) << joined(c.arguments);
    EXPECT_EQ(switches.remove_software, c.remove_software) << joined(c.arguments);
  }
}

TEST(InstallerSwitches, InstallWinsOverUninstall) {
  const KvSwitches both = KvSwitches::parse({L"/u", L"/d", L"/i"});
  EXPECT_TRUE(both.silent_install());
  EXPECT_FALSE(both.silent_uninstall());
  const KvSwitches only_uninstall = KvSwitches::parse({L"/u"});
  EXPECT_FALSE(only_uninstall.silent_install());
  EXPECT_TRUE(only_uninstall.silent_uninstall());
  EXPECT_FALSE(KvSwitches::parse({L"-d"}).any());
}

}  // namespace
