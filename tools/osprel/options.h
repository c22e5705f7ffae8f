#pragma once
// Command-line options of the osprel program.

#include <string>
#include <vector>

struct OsprelOptions {
  std::string models_dir;
  bool check_models = false;  // check the model pack in models_dir instead of analysing pictures
  bool fine_detail = true;
  bool fine_detail_forced_off = false;
  bool json = false;
  bool window_given = false;
  float window[4] = {0.001f, 0.999f, 0.001f, 0.999f};  // top, height, left, width
  bool sizes_given = false;
  float sizes[2] = {0.2f, 0.99f};  // minprop, maxprop
  std::string draw_path;
  int jobs = 0;  // worker processes of a batch run; 0: one picture after another in this process
  std::vector<std::string> images;
};

// Parses argv. On a usage error returns false with the reason in `error`;
// `help` is set when --help was asked for.
bool parse_options(int argc, char** argv, OsprelOptions& options, bool& help, std::string& error);

const char* usage_text();
