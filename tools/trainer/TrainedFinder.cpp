/*
 * Turns weight vectors, read from a folder or taken from training, into a working face finder.
 * Each network is built from its generated topology text and then given its weights; a network
 * that cannot be built is passed on as null, and the finder's own check decides the result.
 */
#include "tools/trainer/TrainedFinder.h"

#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"

namespace {

std::unique_ptr<NeuralNet> built(const std::string& key, const NetworkWeights& weights) {
  NetTopology topology;
  const auto found = weights.find(key);
  if (!BuildNetTopology(key, topology) || found == weights.end()) return nullptr;
  std::unique_ptr<NeuralNet> net = NeuralNet::from_text(NetworkTextLines(topology));
  if (!net || !net->set_weights(found->second.data(), found->second.size())) return nullptr;
  return net;
}

}  // namespace

std::unique_ptr<XFaceFinder> MakeFinder(const NetworkWeights& weights) {
  auto finder = std::make_unique<XFaceFinder>(built("umec", weights), built("face17c", weights),
                                              built("face18c", weights), built("eye", weights));
  if (!finder->initialised()) return nullptr;
  return finder;
}

bool ReadWeightFolder(const std::string& dir, NetworkWeights& weights, std::string& error) {
  // Stops at the first file that fails; `weights` then still holds the keys read before it.
  for (const std::string& key : NetworkKeys()) {
    NetTopology topology;
    BuildNetTopology(key, topology);
    if (!ReadWeightFile(dir + "/" + key + ".weights", topology.connections.size(), weights[key], error)) return false;
  }
  return true;
}
