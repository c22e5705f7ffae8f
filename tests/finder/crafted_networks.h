#pragma once
// Hand-made networks for the finder tests: the window's input units, no
// hidden units and one tanh output unit fed by chosen links, so the output
// is tanh(sum of weight * input) with input 0 the bias (1).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "detect/NeuralNet.h"
#include "detect/XFaceFinder.h"
#include "detect/XWindowPrep.h"

// A link into the output: the source unit (0 the bias, 1 + k window pixel k)
// and its weight.
using CraftedLink = std::pair<std::int32_t, float>;

inline std::unique_ptr<NeuralNet> CraftedNet(std::int32_t window_pixels, const std::vector<CraftedLink>& links) {
  const std::int32_t inputs = window_pixels + 1;
  std::vector<std::string> text = {std::to_string(inputs + 1) + " units", std::to_string(inputs) + " inputs",
                                   "0 0 0 0"};
  for (std::int32_t u = 1; u < inputs; ++u) text.push_back(std::to_string(u) + " 1 0 " + std::to_string(u - 1));
  text.insert(text.end(), {"0 hiddens", "1 outputs", std::to_string(inputs) + " 2 0 0",
                           std::to_string(links.size()) + " conns"});
  std::vector<float> weights;
  for (const CraftedLink& link : links) {
    text.push_back(std::to_string(link.first) + " " + std::to_string(inputs) + " -1");
    weights.push_back(link.second);
  }
  std::unique_ptr<NeuralNet> net = NeuralNet::from_text(text);
  if (net && !net->set_weights(weights.data(), weights.size())) return nullptr;
  return net;
}

// Answers tanh(1) > 0 or tanh(-1) < 0 whatever the window.
inline std::unique_ptr<NeuralNet> AlwaysNet(std::int32_t window_pixels) { return CraftedNet(window_pixels, {{0, 1.0f}}); }
inline std::unique_ptr<NeuralNet> NeverNet(std::int32_t window_pixels) { return CraftedNet(window_pixels, {{0, -1.0f}}); }

// Fires when window pixel `pixel` is the brightest of the window (its
// equalised input above 0.99: at most 4 pixels as bright or brighter).
inline std::unique_ptr<NeuralNet> BrightestAtNet(std::int32_t window_pixels, std::int32_t pixel) {
  return CraftedNet(window_pixels, {{1 + pixel, 1.0f}, {0, -0.99f}});
}

// Fires when input `pixel` is the darkest of the window (equalised input
// below -0.99).
inline std::unique_ptr<NeuralNet> DarkestAtNet(std::int32_t window_pixels, std::int32_t pixel) {
  return CraftedNet(window_pixels, {{1 + pixel, -1.0f}, {0, -0.99f}});
}

inline std::unique_ptr<XFaceFinder> CraftedFinder(std::unique_ptr<NeuralNet> candidate, std::unique_ptr<NeuralNet> face17c,
                                                  std::unique_ptr<NeuralNet> face18c, std::unique_ptr<NeuralNet> eye) {
  return std::make_unique<XFaceFinder>(std::move(candidate), std::move(face17c), std::move(face18c), std::move(eye));
}

// Every network answers yes except the eye network, which is given.
inline std::unique_ptr<XFaceFinder> AlwaysFinder(std::unique_ptr<NeuralNet> eye) {
  return CraftedFinder(AlwaysNet(kCandidateInputs), AlwaysNet(kFaceInputs), AlwaysNet(kFaceInputs), std::move(eye));
}
