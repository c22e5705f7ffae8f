// osprel: analyses photographs with the OsprelKTR library, driving it through
// its exported functions exactly as a host application would.

#include <sys/stat.h>

#include <iostream>
#include <string>

#include "OsprelKTR.h"
#include "engine/data_file_layout.h"
#include "tools/osprel/batch_run.h"
#include "tools/osprel/model_check.h"
#include "tools/osprel/model_location.h"
#include "tools/osprel/options.h"
#include "tools/osprel/picture_job.h"
#include "tools/osprel/picture_list.h"

namespace {

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool initialise(OsprelOptions& options) {
  if (options.fine_detail && !file_exists(options.models_dir + "/KTR.data")) {
    std::cerr << "osprel: no KTR.data in " << options.models_dir << ": running without fine detail\n";
    options.fine_detail = false;
  }
  if (PV_Initialize(options.models_dir.c_str(), options.fine_detail ? 1 : 0) == 1) return true;
  const DataFileLayout& layout = options.fine_detail ? full_layout() : head_search_layout();
  std::cerr << "osprel: cannot load the model pack in " << options.models_dir << "\n"
            << "osprel: " << check_data_file(options.models_dir, layout).line << '\n';
  return false;
}

bool set_search(const OsprelOptions& options) {
  if (!options.window_given && !options.sizes_given) return true;
  const float* w = options.window;
  if (PV_SetDetectionParams(options.sizes[0], options.sizes[1], w[0], w[1], w[2], w[3]) == 1) return true;
  std::cerr << "osprel: " << PV_GetLastError() << '\n';
  return false;
}

// Analyses one picture and prints it; true when it got a full result.
bool run_one(const OsprelOptions& options, std::size_t index) {
  const PictureResult r = run_picture(options, index);
  std::cout << (options.json ? to_json(r) + "\n" : to_text(r)) << std::flush;
  return full_result(r);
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
  if (options.models_dir.empty()) options.models_dir = default_models_dir();
  if (options.check_models) return check_model_pack(options.models_dir, std::cout);
  options.images = expand_pictures(options.images);
  if (options.images.empty()) {
    std::cerr << "osprel: no picture files in the folders given\n";
    return 1;
  }
  if (!initialise(options) || !set_search(options)) return 1;
  if (options.jobs > 0) return run_batch(options);
  int failures = 0;
  const std::size_t count = options.images.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (count > 1) std::cerr << "[" << i + 1 << "/" << count << "] " << options.images[i] << '\n';
    if (!run_one(options, i)) ++failures;
  }
  if (count > 1) std::cerr << count - static_cast<std::size_t>(failures) << " of " << count << " pictures analysed\n";
  return failures == 0 ? 0 : 1;
}
