/*
 * Finds a built-in network's text and weights by looking for its key anywhere inside the given
 * name.
 */
#include "detect/networks/compiled_networks.h"

#include <cstring>

namespace {

const CompiledNetwork kCompiledNetworks[] = {
    {"umec", umec_network_text, umec_network_weights},
    {"face17c", face17c_network_text, face17c_network_weights},
    {"face18c", face18c_network_text, face18c_network_weights},
    {"eye", eye_network_text, eye_network_weights},
};

}  // namespace

const CompiledNetwork* FindCompiledNetwork(const char* name) {
  if (name == nullptr) return nullptr;
  for (const CompiledNetwork& network : kCompiledNetworks) {
    // Table order decides when several keys occur: "umec_eye" gives umec, not eye.
    if (std::strstr(name, network.key) != nullptr) return &network;
  }
  return nullptr;
}
