#pragma once
// LibraryCopy: a private copy of a built shared library in a fresh temporary
// folder, removed with the object. dlopen hands out one handle (and so one
// engine) per file, so each copy loaded gives an engine of its own: one per
// model folder measured side by side. Thread safety: none.

#include <memory>
#include <string>

#include "tools/trainer/TempFolder.h"

class LibraryCopy {
 public:
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  // Null with a message when the library cannot be read or copied.
  static std::unique_ptr<LibraryCopy> Make(const std::string& library, std::string& error);
  const std::string& path() const { return m_path; }

 private:
  LibraryCopy() = default;
  TempFolder m_folder;
  std::string m_path;
};
