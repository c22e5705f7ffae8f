#pragma once
// TempFolder: a private folder, made with a name of its own under the
// system's temporary folder (TMPDIR when set), so that parallel runs and
// other users never share a path, and removed with all it holds when the
// object goes. When it cannot be made its path is empty, and so is every
// file path in it: a write there fails. Thread safety: none.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TempFolder {
 public:
  TempFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "osprel-XXXXXX").string();
    if (!error && mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  // The path of `name` in the folder; empty when the folder could not be made.
  std::string file(const std::string& name) const { return m_path.empty() ? std::string() : m_path + "/" + name; }

 private:
  std::string m_path;
};
