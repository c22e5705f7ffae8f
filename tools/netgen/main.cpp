// netgen: writes the generated sources of the compiled-in networks
// (detect/networks/<key>.cpp) from their topology table, with the seeded
// untrained initial weights or with weights read from files.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/netgen/net_source_writer.h"
#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"

namespace {

constexpr std::uint64_t kDefaultSeed = 1;

// Help goes to stdout and the text after an unknown argument to stderr. The seed is cast because
// %llu needs unsigned long long, which std::uint64_t need not be.
void print_usage(std::FILE* to) {
  std::fprintf(to,
               "usage: netgen [--out DIR] [--seed N] [--weights KEY=FILE]... [KEY...]\n"
               "Writes DIR/<key>.cpp for the named networks (all of umec, face17c, face18c, eye\n"
               "by default).\n"
               "  --out DIR            where to write (default %s)\n"
               "  --seed N             seed of the untrained initial weights (default %llu)\n"
               "  --weights KEY=FILE   take network KEY's weights from FILE: white-space\n"
               "                       separated numbers, one per connection line\n"
               "  --help               this text\n",
               NETGEN_DEFAULT_OUT, static_cast<unsigned long long>(kDefaultSeed));
}

struct Options {
  std::string out = NETGEN_DEFAULT_OUT;
  std::uint64_t seed = kDefaultSeed;
  // Keyed by network, so a second --weights for the same network replaces the first.
  std::map<std::string, std::string> weight_files;
  std::vector<std::string> keys;
};

bool known_key(const std::string& key) {
  for (const std::string& k : NetworkKeys()) {
    if (k == key) return true;
  }
  return false;
}

// Accepts the text only if at least one digit was read and nothing follows, so "12x" fails. The
// minus sign is tested separately because strtoull takes "-1" and wraps it to the largest value.
bool parse_seed(const char* text, std::uint64_t& seed) {
  char* end = nullptr;
  seed = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && text[0] != '-';
}

bool parse_weights_option(const std::string& text, Options& options) {
  // Splits at the first equals sign, so the path may hold more of them: "eye=a=b.txt" names the
  // file a=b.txt. An empty path is refused here, an empty key by known_key.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals + 1 == text.size()) return false;
  const std::string key = text.substr(0, equals);
  if (!known_key(key)) return false;
  options.weight_files[key] = text.substr(equals + 1);
  return true;
}

// 0: run; 1: error (message printed); 2: --help printed.
int parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      print_usage(stdout);
      return 2;
    } else if (arg == "--out" && has_value) {
      options.out = argv[++i];
    } else if (arg == "--seed" && has_value) {
      if (!parse_seed(argv[++i], options.seed)) {
        std::fprintf(stderr, "netgen: --seed takes a whole number, not \"%s\"\n", argv[i]);
        return 1;
      }
    } else if (arg == "--weights" && has_value) {
      if (!parse_weights_option(argv[++i], options)) {
        std::fprintf(stderr, "netgen: --weights takes KEY=FILE with KEY one of umec, face17c, face18c, eye\n");
        return 1;
      }
    } else if (known_key(arg)) {
      options.keys.push_back(arg);
    } else {
      std::fprintf(stderr, "netgen: unknown argument \"%s\"\n", arg.c_str());
      print_usage(stderr);
      return 1;
    }
  }
  // Filled in only after all arguments are read. Naming a network in --weights does not select it,
  // so "--weights eye=FILE" alone still generates every network.
  if (options.keys.empty()) options.keys = NetworkKeys();
  return 0;
}

bool generate(const std::string& key, const Options& options) {
  NetTopology topology;
  // The result needs no test: each key was either checked by known_key or came from NetworkKeys,
  // and both use the table that this call searches.
  BuildNetTopology(key, topology);
  std::vector<float> weights;
  std::string provenance;
  std::string error;
  const auto file = options.weight_files.find(key);
  if (file != options.weight_files.end()) {
    // The topology is built first because its connection count is the exact number of values the
    // file must hold.
    if (!ReadWeightFile(file->second, topology.connections.size(), weights, error)) {
      std::fprintf(stderr, "netgen: %s\n", error.c_str());
      return false;
    }
    provenance = "read from " + file->second + ".";
  } else {
    weights = InitialWeights(topology, options.seed);
    // This note goes into the generated source as well as the line printed below, so the file
    // itself records the seed or the weight file.
    provenance = "untrained initial weights, seed " + std::to_string(options.seed) + ".";
  }
  if (!WriteNetworkSource(topology, weights, provenance, options.out, error)) {
    std::fprintf(stderr, "netgen: %s\n", error.c_str());
    return false;
  }
  std::printf("%s/%s.cpp: %zu units, %zu connections; weights %s\n", options.out.c_str(), key.c_str(),
              topology.units.size(), topology.connections.size(), provenance.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parse_options(argc, argv, options);
  if (parsed != 0) return parsed == 2 ? 0 : 1;
  // Stops at the first network that fails; sources written before it stay on disk.
  for (const std::string& key : options.keys) {
    if (!generate(key, options)) return 1;
  }
  return 0;
}
