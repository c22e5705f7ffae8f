#include "installer/KvWizardFlow.h"

#include "installer/KvTexts.h"

KvWizardFlow::KvWizardFlow(KvInstaller& installer) : m_installer(installer) {}

KvPage KvWizardFlow::next_page(KvPage page) const {
  if (page == KvPage::welcome) {
    return m_mode == KvMode::uninstall ? KvPage::uninstalling : KvPage::installing;
  }
  return KvPage::finish;
}

void KvWizardFlow::run_install() { m_install_failed = KvDriverTool::failed(m_installer.install()); }

void KvWizardFlow::run_uninstall() { m_installer.uninstall(m_remove_software); }

const wchar_t* KvWizardFlow::finish_text() const {
  if (m_mode == KvMode::uninstall) return kv_text::kUninstalled;
  return m_install_failed ? kv_text::kInstallFailed : kv_text::kInstalled;
}
