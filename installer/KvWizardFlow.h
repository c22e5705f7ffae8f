#pragma once
// KvWizardFlow: the state the four wizard pages share and the choices they
// make, free of any window. The welcome page picks install (the default) or
// uninstall and whether the driver software goes too (default yes); Next
// leads to the install or the uninstall progress page; each progress page
// runs its operation; the finish page's text follows from the outcome.
//
// Holds a reference to the installer, which must outlive it. Thread safety:
// none (the wizard runs on one thread).

#include "installer/KvInstaller.h"

enum class KvMode { install = 0, uninstall = 1 };
enum class KvPage { welcome, installing, uninstalling, finish };

class KvWizardFlow {
 public:
  explicit KvWizardFlow(KvInstaller& installer);

  void choose(KvMode mode) { m_mode = mode; }
  void set_remove_software(bool remove) { m_remove_software = remove; }

  KvMode mode() const { return m_mode; }
  bool remove_software() const { return m_remove_software; }
  bool install_failed() const { return m_install_failed; }

  // The page that Next leads to from `page` (the finish page has no next).
  KvPage next_page(KvPage page) const;
  void run_install();
  void run_uninstall();
  const wchar_t* finish_text() const;

 private:
  KvInstaller& m_installer;
  KvMode m_mode = KvMode::install;
  bool m_remove_software = true;
  bool m_install_failed = false;
};
