#pragma once
// KvSwitches: the installer's command-line switches. "-i" or "/i" asks for a
// silent install, "-u" or "/u" for a silent uninstall, "-d" or "/d" for the
// driver software to be removed with the device; each compared without regard
// to case. The first other argument stops the parsing and everything after it
// is ignored. When both install and uninstall are asked for, install wins.
//
// A plain value. Thread safety: none needed.

#include <string>
#include <vector>

struct KvSwitches {
  bool install = false;
  bool uninstall = false;
  bool remove_software = false;

  // Parses the arguments that follow the program name.
  static KvSwitches parse(const std::vector<std::wstring>& arguments);

  bool silent_install() const { return install; }
  bool silent_uninstall() const { return uninstall && !install; }
  bool any() const { return install || uninstall; }
};
