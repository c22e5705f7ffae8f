// train_networks: trains the four compiled-in networks of the face finder
// from the research data and writes their generated sources.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/netgen/net_source_writer.h"
#include "tools/netgen/net_topology.h"
#include "tools/trainer/TrainedFinder.h"
#include "tools/trainer/TrainingRun.h"
#include "tools/trainer/WorkerPool.h"

namespace {

const char kUsage[] =
    "Usage: train_networks --data DIR [options]\n"
    "\n"
    "Trains the face finder's networks \"umec\", \"face17c\", \"face18c\" and \"eye\" from\n"
    "the research data folder DIR (faces5/, landmarks68/, pupils/, nonfaces/) and\n"
    "writes OUT/<key>.cpp for each through the network source generator.\n"
    "\n"
    "  --data DIR           the research data folder (required)\n"
    "  --facefree DIR       another folder of face-free pictures, searched\n"
    "                       recursively (may be repeated; DIR/nonfaces is always used)\n"
    "  --out DIR            where to write the generated sources (default: none)\n"
    "  --weights DIR        also write DIR/<key>.weights, one weight per line\n"
    "  --seed N             seed of every random choice (default 1)\n"
    "  --threads N          threads to use (default 2); the weights do not depend on it\n"
    "  --rounds N           bootstrapping rounds (default 7)\n"
    "  --verifier-faces N   positive windows cut from each training face for the\n"
    "                       verifiers (default 6)\n"
    "  --data-version TEXT  recorded in the sources' provenance line\n"
    "  --quick              small sets and few epochs, to try the tool in minutes\n"
    "  --networks K1,K2     train only these networks (for development); the others\n"
    "                       keep their starting weights\n"
    "  --start DIR          start from DIR/<key>.weights instead of the seeded initial\n"
    "                       weights (for development)\n"
    "  --help               this text\n"
    "\n"
    "Progress bars go to the standard error stream, one line per epoch with loss\n"
    "and accuracy to the standard output.\n";

struct Options {
  std::string data;
  std::vector<std::string> facefree;
  std::string out, weights_dir, start_dir, data_version = "unrecorded";
  std::vector<std::string> networks;
  std::uint64_t seed = 1;
  int threads = 2;
  int rounds = -1;
  int verifier_faces = 0;  // 0: the plan's own count
  bool quick = false;
};

bool whole_number(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && text[0] != '-';
}

// 0: run; 1: error (printed); 2: help printed.
int parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    unsigned long long number = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 2;
    } else if (arg == "--quick") {
      o.quick = true;
    } else if (value && arg == "--data") {
      o.data = argv[++i];
    } else if (value && arg == "--facefree") {
      o.facefree.push_back(argv[++i]);
    } else if (value && arg == "--out") {
      o.out = argv[++i];
    } else if (value && arg == "--weights") {
      o.weights_dir = argv[++i];
    } else if (value && arg == "--start") {
      o.start_dir = argv[++i];
    } else if (value && arg == "--networks") {
      std::string list = argv[++i];
      for (std::size_t from = 0; from <= list.size();) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string key = list.substr(from, comma - from);
        if (std::find(NetworkKeys().begin(), NetworkKeys().end(), key) == NetworkKeys().end()) {
          std::fprintf(stderr, "train_networks: unknown network \"%s\" (umec, face17c, face18c, eye)\n", key.c_str());
          return 1;
        }
        o.networks.push_back(key);
        from = comma + 1;
      }
    } else if (value && arg == "--data-version") {
      o.data_version = argv[++i];
    } else if (value && (arg == "--seed" || arg == "--threads" || arg == "--rounds" ||
                         arg == "--verifier-faces")) {
      if (!whole_number(argv[++i], number)) {
        std::fprintf(stderr, "train_networks: %s takes a whole number, not \"%s\"\n", arg.c_str(), argv[i]);
        return 1;
      }
      if (arg == "--seed") o.seed = number;
      if (arg == "--threads") o.threads = static_cast<int>(number < 1 ? 1 : number);
      if (arg == "--rounds") o.rounds = static_cast<int>(number);
      if (arg == "--verifier-faces") o.verifier_faces = static_cast<int>(std::min(std::max(number, 1ULL), 100ULL));
    } else {
      std::fprintf(stderr, "train_networks: unknown argument \"%s\"\n\n%s", arg.c_str(), kUsage);
      return 1;
    }
  }
  if (o.data.empty()) {
    std::fprintf(stderr, "train_networks: --data DIR is required\n\n%s", kUsage);
    return 1;
  }
  return 0;
}

bool write_weights(const std::string& path, const std::vector<float>& weights) {
  std::ofstream file(path);
  for (float w : weights) file << FloatLiteral(w).substr(0, FloatLiteral(w).size() - 1) << '\n';
  return static_cast<bool>(file);
}

bool write_outputs(const Options& o, const TrainingRun& run) {
  const std::string provenance = "trained by tools/trainer/train_networks (seed " + std::to_string(o.seed) +
                                 (o.quick ? ", quick plan" : "") + (o.start_dir.empty() ? "" : ", from given weights") +
                                 (o.networks.empty() ? "" : ", some networks only") + ") from the research data, version " +
                                 o.data_version + "; see detect/networks/README.md.";
  for (const std::string& key : NetworkKeys()) {
    const TrainNet& net = run.network(key);
    std::string error;
    if (!o.out.empty() && !WriteNetworkSource(net.topology(), net.weights(), provenance, o.out, error)) {
      std::fprintf(stderr, "train_networks: %s\n", error.c_str());
      return false;
    }
    if (!o.weights_dir.empty() && !write_weights(o.weights_dir + "/" + key + ".weights", net.weights())) {
      std::fprintf(stderr, "train_networks: cannot write %s/%s.weights\n", o.weights_dir.c_str(), key.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = parse(argc, argv, o);
  if (parsed != 0) return parsed == 2 ? 0 : 1;
  const auto start = std::chrono::steady_clock::now();
  TrainingPlan plan = o.quick ? TrainingPlan::Quick() : TrainingPlan();
  plan.seed = o.seed;
  if (o.rounds >= 0) plan.rounds = o.rounds;
  if (o.verifier_faces > 0) plan.verifier_per_face = o.verifier_faces;
  WorkerPool pool(o.threads);
  TrainingRun run(plan, pool);
  std::vector<std::string> facefree = {o.data + "/nonfaces"};
  facefree.insert(facefree.end(), o.facefree.begin(), o.facefree.end());
  std::string error;
  if (!o.networks.empty()) run.set_networks(o.networks);
  NetworkWeights start_weights;
  if (!o.start_dir.empty() && (!ReadWeightFolder(o.start_dir, start_weights, error) || !run.set_start_weights(start_weights, error))) {
    std::fprintf(stderr, "train_networks: %s\n", error.c_str());
    return 1;
  }
  if (!run.load(o.data, facefree, error)) {
    std::fprintf(stderr, "train_networks: %s\n", error.c_str());
    return 1;
  }
  run.train_face_networks();
  run.calibrate_verifiers();
  run.train_eye_network();
  if (!write_outputs(o, run)) return 1;
  const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0;
  std::printf("trained in %.1f minutes with seed %llu\n", minutes, static_cast<unsigned long long>(o.seed));
  return 0;
}
