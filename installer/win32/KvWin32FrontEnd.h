#pragma once
// KvWin32FrontEnd: the installer's windows. The administrator message is a
// message box; the wizard runs once a top-level window of the registered
// class exists (that window is never shown and plays no other part).
//
// Holds the instance and the class and window names; owns no window between
// calls. Thread safety: none.

#include <windows.h>

#include <string>

#include "installer/KvProgram.h"

class KvWin32FrontEnd : public KvFrontEnd {
 public:
  KvWin32FrontEnd(HINSTANCE instance, std::wstring window_class, std::wstring title);

  // Registers the window class named by the class name (icons, arrow cursor,
  // window-colour background). False when registration fails.
  bool register_window_class();

  void show_not_administrator() override;
  void run_wizard(KvWizardFlow& flow) override;

 private:
  HINSTANCE m_instance;
  std::wstring m_window_class;
  std::wstring m_title;
};
