#include "tools/osprel/picture_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kExtensions[] = {".jpg", ".jpeg", ".jpe", ".png",  ".bmp", ".dib", ".tif", ".tiff",
                                   ".webp", ".pbm", ".pgm", ".ppm", ".pnm", ".pxm", ".jp2", ".sr", ".ras"};

// Every picture file below `folder`, sorted; unreadable sub-folders are skipped.
std::vector<std::string> pictures_below(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && has_picture_extension(it->path().string())) {
      found.push_back(it->path().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

bool has_picture_extension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

std::vector<std::string> expand_pictures(const std::vector<std::string>& inputs) {
  std::vector<std::string> pictures;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      pictures.push_back(input);
      continue;
    }
    const std::vector<std::string> below = pictures_below(input);
    pictures.insert(pictures.end(), below.begin(), below.end());
  }
  return pictures;
}
