#include "installer/win32/KvWin32FrontEnd.h"

#include <utility>

#include "installer/KvTexts.h"
#include "installer/win32/KvResources.h"
#include "installer/win32/KvWizard.h"

KvWin32FrontEnd::KvWin32FrontEnd(HINSTANCE instance, std::wstring window_class, std::wstring title)
    : m_instance(instance), m_window_class(std::move(window_class)), m_title(std::move(title)) {}

bool KvWin32FrontEnd::register_window_class() {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = m_instance;
  window_class.hIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(IDI_KVINSTALL));
  window_class.hIconSm = LoadIconW(m_instance, MAKEINTRESOURCEW(IDI_SMALL));
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = m_window_class.c_str();
  return RegisterClassExW(&window_class) != 0;
}

void KvWin32FrontEnd::show_not_administrator() {
  MessageBoxW(nullptr, kv_text::kNeedsAdministrator, kv_text::kShortName, MB_OK | MB_ICONINFORMATION);
}

void KvWin32FrontEnd::run_wizard(KvWizardFlow& flow) {
  const HWND window = CreateWindowW(m_window_class.c_str(), m_title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    0, CW_USEDEFAULT, 0, nullptr, nullptr, m_instance, nullptr);
  if (!window) return;
  KvWizard wizard(m_instance, flow);
  wizard.run(nullptr);
  DestroyWindow(window);
}
