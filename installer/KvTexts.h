#pragma once
// The installer's fixed texts: the product word is substituted once, here, so
// every text the user sees is a literal that tests compare verbatim.

#define KV_PRODUCT L"KorvanKQ5"

namespace kv_text {
constexpr const wchar_t* kSheetTitle = KV_PRODUCT L" Installer Utility";
constexpr const wchar_t* kInstallHeader = L"Installing " KV_PRODUCT;
constexpr const wchar_t* kUninstallHeader = L"Uninstalling " KV_PRODUCT;
constexpr const wchar_t* kHeaderSubtitle = L"";
constexpr const wchar_t* kWelcome = L"Welcome to the " KV_PRODUCT L" Install/Uninstall Utility";
constexpr const wchar_t* kInstallChoice = L"Install " KV_PRODUCT;
constexpr const wchar_t* kUninstallChoice = L"Uninstall " KV_PRODUCT L" Device";
constexpr const wchar_t* kDeleteSoftware = L"Delete " KV_PRODUCT L" Driver Software";
constexpr const wchar_t* kInstalling = L"Please wait while the " KV_PRODUCT L" drivers are being installed...";
constexpr const wchar_t* kUninstalling =
    L"Please wait while the " KV_PRODUCT L" drivers are being uninstalled...";
constexpr const wchar_t* kUninstalled = L"The " KV_PRODUCT L" has been Uninstalled Successfully!";
constexpr const wchar_t* kInstallFailed = L"The " KV_PRODUCT L" was Not Installed Successfully";
constexpr const wchar_t* kInstalled = L"The " KV_PRODUCT L" has been Installed Successfully!";
constexpr const wchar_t* kNeedsAdministrator = L"KvInstall needs to be run as Administrator!";
constexpr const wchar_t* kShortName = L"KvInstall";
}  // namespace kv_text
