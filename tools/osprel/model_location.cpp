#include "tools/osprel/model_location.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string default_models_dir() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = program.parent_path() / OSPREL_INSTALLED_MODELS;
    if (fs::is_directory(installed, error)) return installed.lexically_normal().string();
  }
  return OSPREL_DEFAULT_MODELS;
}
