#include "tools/trainer/LibraryCopy.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

LibraryCopy::~LibraryCopy() {
  std::error_code ignored;
  if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
}

std::unique_ptr<LibraryCopy> LibraryCopy::Make(const std::string& library, std::string& error) {
  std::error_code failure;
  const std::string pattern = (fs::temp_directory_path(failure) / "osprel-library-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (failure || !mkdtemp(name.data())) {
    error = "cannot make a temporary folder for a copy of " + library;
    return nullptr;
  }
  std::unique_ptr<LibraryCopy> copy(new LibraryCopy);
  copy->m_folder = name.data();
  copy->m_path = (fs::path(copy->m_folder) / fs::path(library).filename()).string();
  if (!fs::copy_file(library, copy->m_path, failure)) {
    error = "cannot copy " + library + ": " + failure.message();
    return nullptr;
  }
  return copy;
}
