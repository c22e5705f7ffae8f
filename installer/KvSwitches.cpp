#include "installer/KvSwitches.h"

namespace {

// The switch letter of "-x" or "/x", lower-cased; 0 for anything else.
wchar_t switch_letter(const std::wstring& argument) {
  if (argument.size() != 2 || (argument[0] != L'-' && argument[0] != L'/')) return 0;
  const wchar_t letter = argument[1];
  return (letter >= L'A' && letter <= L'Z') ? static_cast<wchar_t>(letter - L'A' + L'a') : letter;
}

}  // namespace

KvSwitches KvSwitches::parse(const std::vector<std::wstring>& arguments) {
  KvSwitches switches;
  for (const std::wstring& argument : arguments) {
    switch (switch_letter(argument)) {
      case L'i':
        switches.install = true;
        break;
      case L'u':
        switches.uninstall = true;
        break;
      case L'd':
        switches.remove_software = true;
        break;
      default:
        return switches;
    }
  }
  return switches;
}
