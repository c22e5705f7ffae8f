#include "tools/trainer/LibraryCopy.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::unique_ptr<LibraryCopy> LibraryCopy::Make(const std::string& library, std::string& error) {
  std::unique_ptr<LibraryCopy> copy(new LibraryCopy);
  if (copy->m_folder.path().empty()) {
    error = "cannot make a temporary folder for a copy of " + library;
    return nullptr;
  }
  copy->m_path = copy->m_folder.file(fs::path(library).filename().string());
  std::error_code failure;
  if (!fs::copy_file(library, copy->m_path, failure)) {
    error = "cannot copy " + library + ": " + failure.message();
    return nullptr;
  }
  return copy;
}
