#include "tools/osprel/options.h"

#include <cstdlib>
#include <sstream>

namespace {

// Reads exactly `count` comma-separated floats.
bool parse_floats(const std::string& text, float* values, int count) {
  std::stringstream in(text);
  std::string item;
  int n = 0;
  while (std::getline(in, item, ',')) {
    if (n == count || item.empty()) return false;
    char* end = nullptr;
    values[n++] = std::strtof(item.c_str(), &end);
    if (*end != '\0') return false;
  }
  return n == count;
}

// A whole number from 1 to 256.
bool parse_jobs(const std::string& text, int& jobs) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > 256) return false;
  jobs = static_cast<int>(value);
  return true;
}

}  // namespace

const char* usage_text() {
  return "usage: osprel [--models DIR] [--no-fine] [--window top,height,left,width]\n"
         "              [--sizes minprop,maxprop] [--json] [--draw OUT.png] IMAGE|FOLDER...\n"
         "       osprel --jobs N [OPTIONS] IMAGE|FOLDER...\n"
         "       osprel --check-models DIR\n"
         "\n"
         "Finds the head in each picture and places the eyes (and, with fine detail,\n"
         "the facial landmarks), using the OsprelKTR library as a host would.\n"
         "A FOLDER stands for every picture file below it (by extension), in path order.\n"
         "A picture that cannot be decoded or drawn is reported on its line.\n"
         "\n"
         "  --models DIR   folder holding KTR.data and/or HS.data (default: the installed or built model pack)\n"
         "  --no-fine      head and eyes only (HS.data); also chosen when DIR has no KTR.data\n"
         "  --window T,H,L,W  search window as proportions of the picture\n"
         "  --sizes MIN,MAX   head heights searched, as proportions of the window\n"
         "  --json         one JSON object per picture on standard output\n"
         "  --draw OUT.png draw the results; with several pictures OUT-1.png, OUT-2.png, ...\n"
         "  --jobs N       analyse in N worker processes: one JSON line per picture, in the\n"
         "                 order given, progress and a summary on standard error\n"
         "  --check-models DIR  read HS.data and KTR.data in DIR as the library does and say,\n"
         "                 for each, ok or which record fails at which byte\n"
         "\n"
         "Exit status: 0 when every picture was analysed (or every model file present\n"
         "loads), 1 when any failed, 2 on usage errors.\n";
}

bool parse_options(int argc, char** argv, OsprelOptions& options, bool& help, std::string& error) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else if (arg == "--no-fine") {
      options.fine_detail = false;
      options.fine_detail_forced_off = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--models" && has_value) {
      options.models_dir = argv[++i];
    } else if (arg == "--check-models" && has_value) {
      options.models_dir = argv[++i];
      options.check_models = true;
    } else if (arg == "--draw" && has_value) {
      options.draw_path = argv[++i];
    } else if (arg == "--window" && has_value) {
      options.window_given = parse_floats(argv[++i], options.window, 4);
      if (!options.window_given) error = "--window needs four numbers: top,height,left,width";
    } else if (arg == "--jobs" && has_value) {
      if (!parse_jobs(argv[++i], options.jobs)) error = "--jobs needs a whole number from 1 to 256";
    } else if (arg == "--sizes" && has_value) {
      options.sizes_given = parse_floats(argv[++i], options.sizes, 2);
      if (!options.sizes_given) error = "--sizes needs two numbers: minprop,maxprop";
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown or incomplete option " + arg;
    } else {
      options.images.push_back(arg);
    }
    if (!error.empty()) return false;
  }
  if (options.check_models && !options.images.empty()) {
    error = "--check-models takes no pictures";
  } else if (options.images.empty() && !options.check_models) {
    error = "no picture given";
  }
  return error.empty();
}
