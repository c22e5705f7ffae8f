// osprel: analyses photographs with the OsprelKTR library, driving it through
// its exported functions exactly as a host application would.

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "OsprelKTR.h"
#include "tools/osprel/drawing.h"
#include "tools/osprel/options.h"
#include "tools/osprel/report.h"

namespace {

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// OUT.png for one picture; OUT-1.png, OUT-2.png, ... for several.
std::string drawing_path(const std::string& pattern, std::size_t index, std::size_t count) {
  if (count == 1) return pattern;
  const std::size_t dot = pattern.find_last_of('.');
  const std::size_t slash = pattern.find_last_of('/');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_extension ? pattern.substr(0, dot) : pattern;
  const std::string extension = has_extension ? pattern.substr(dot) : ".png";
  return stem + "-" + std::to_string(index + 1) + extension;
}

bool initialise(OsprelOptions& options) {
  if (options.models_dir.empty()) options.models_dir = OSPREL_DEFAULT_MODELS;
  if (options.fine_detail && !file_exists(options.models_dir + "/KTR.data")) {
    std::cerr << "osprel: no KTR.data in " << options.models_dir << ": running without fine detail\n";
    options.fine_detail = false;
  }
  if (PV_Initialize(options.models_dir.c_str(), options.fine_detail ? 1 : 0) == 1) return true;
  std::cerr << "osprel: cannot load " << (options.fine_detail ? "KTR.data" : "HS.data") << " from "
            << options.models_dir << " (missing or not a valid model file)\n";
  return false;
}

bool set_search(const OsprelOptions& options) {
  if (!options.window_given && !options.sizes_given) return true;
  const float* w = options.window;
  if (PV_SetDetectionParams(options.sizes[0], options.sizes[1], w[0], w[1], w[2], w[3]) == 1) return true;
  std::cerr << "osprel: " << PV_GetLastError() << '\n';
  return false;
}

// Analyses one picture, prints it and draws it on request; true when the
// library gave a full result.
bool run_one(const OsprelOptions& options, std::size_t index) {
  const std::string& path = options.images[index];
  const cv::Mat picture = decode_picture(path);
  PictureResult r;
  if (picture.empty()) {
    r.path = path;
    r.error = "cannot read the picture";
  } else {
    r = analyse_picture(path, picture);
  }
  std::cout << (options.json ? to_json(r) + "\n" : to_text(r)) << std::flush;
  if (!options.draw_path.empty() && !picture.empty()) {
    const std::string out = drawing_path(options.draw_path, index, options.images.size());
    if (!draw_results(picture, r, out)) std::cerr << "osprel: cannot write " << out << '\n';
  }
  return r.result == 1;
}

}  // namespace

int main(int argc, char** argv) {
  OsprelOptions options;
  bool help = false;
  std::string error;
  if (!parse_options(argc, argv, options, help, error)) {
    std::cerr << "osprel: " << error << "\n\n" << usage_text();
    return 2;
  }
  if (help) {
    std::cout << usage_text();
    return 0;
  }
  if (!initialise(options) || !set_search(options)) return 1;
  int failures = 0;
  const std::size_t count = options.images.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (count > 1) std::cerr << "[" << i + 1 << "/" << count << "] " << options.images[i] << '\n';
    if (!run_one(options, i)) ++failures;
  }
  if (count > 1) std::cerr << count - static_cast<std::size_t>(failures) << " of " << count << " pictures analysed\n";
  return failures == 0 ? 0 : 1;
}
