#pragma once
// ToolMain: the command line of the model-pack programs: --help anywhere
// prints the usage text and exits with 0; options that do not parse print
// the reason and the usage text and exit with 2; otherwise the program runs.

#include <cstdio>
#include <cstring>
#include <string>

template <class Options>
int ToolMain(int argc, char** argv, const char* name, const char* usage,
             bool (*parse)(int, char**, Options&, std::string&), int (*run)(const Options&)) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!parse(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s\n\n%s", name, error.c_str(), usage);
    return 2;
  }
  return run(options);
}
