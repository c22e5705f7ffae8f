/*
 * Evaluates and differentiates a network whose links are regrouped by destination unit, while
 * weights and gradients stay in connection-line order. The constructor builds the index arrays
 * that translate between the two orders. `forward` fills the pass's activations, and `backward`
 * reads those same activations, so it must follow on the same pass before another sample is
 * evaluated.
 */
#include "tools/trainer/TrainNet.h"

#include <algorithm>
#include <cmath>
#include <numeric>

TrainNet::TrainNet(const NetTopology& topology) : m_topology(topology) {
  const std::size_t n_units = topology.units.size();
  const std::size_t n_links = topology.connections.size();
  m_first_output = topology.n_inputs + topology.n_hiddens;
  // Links grouped by destination unit in number order, each unit's links in
  // line order: the layout NeuralNet builds.
  std::vector<std::int32_t> order(n_links);
  std::iota(order.begin(), order.end(), 0);
  // The sort must be stable: links of equal destination keep their line order, and with it the
  // order in which floats are summed.
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return topology.connections[static_cast<std::size_t>(a)].second <
           topology.connections[static_cast<std::size_t>(b)].second;
  });
  // Counts each unit's links one place further on, then sums up: links into units 2, 2 and 3 give
  // m_first_link[2] = 0, [3] = 2 and [4] = 3, so unit 2 owns links 0 and 1.
  m_first_link.assign(n_units + 1, 0);
  for (const auto& c : topology.connections) ++m_first_link[static_cast<std::size_t>(c.second) + 1];
  std::partial_sum(m_first_link.begin(), m_first_link.end(), m_first_link.begin());
  m_source.resize(n_links);
  m_line = order;
  for (std::size_t j = 0; j < n_links; ++j) {
    m_source[j] = topology.connections[static_cast<std::size_t>(order[j])].first;
  }
  m_weights.assign(n_links, 0.0f);
}

bool TrainNet::set_weights(const std::vector<float>& weights) {
  if (weights.size() != m_weights.size()) return false;
  m_weights = weights;
  return true;
}

TrainPass TrainNet::make_pass() const {
  TrainPass pass;
  pass.activation.assign(m_topology.units.size(), 1.0f);
  pass.back.assign(m_topology.units.size(), 0.0f);
  return pass;
}

float TrainNet::forward(const float* inputs, TrainPass& pass) const {
  float* a = pass.activation.data();
  a[0] = 1.0f;
  std::copy(inputs, inputs + input_count(), a + 1);
  const std::int32_t n_units = static_cast<std::int32_t>(m_topology.units.size());
  // Ascending order works because the links of a unit come from lower units, already evaluated.
  for (std::int32_t u = m_topology.n_inputs; u < n_units; ++u) {
    float sum = 0.0f;
    for (std::int32_t j = m_first_link[u]; j < m_first_link[u + 1]; ++j) sum += m_weights[m_line[j]] * a[m_source[j]];
    a[u] = static_cast<float>(std::tanh(static_cast<double>(sum)));
  }
  return a[m_first_output];
}

void TrainNet::backward(float output_delta, TrainPass& pass, float* gradient) const {
  const float* a = pass.activation.data();
  float* back = pass.back.data();
  const std::int32_t n_inputs = m_topology.n_inputs;
  const std::int32_t n_units = static_cast<std::int32_t>(m_topology.units.size());
  // Entries of input units are left alone, since the loop below never adds to them.
  std::fill(back + n_inputs, back + n_units, 0.0f);
  back[m_first_output] = output_delta;
  for (std::int32_t u = n_units - 1; u >= n_inputs; --u) {
    // back[u] holds dLoss/d(activation) for hidden units and dLoss/d(sum) for the output.
    const float delta = u >= m_first_output ? back[u] : back[u] * (1.0f - a[u] * a[u]);
    // A zero delta adds nothing to the gradient or to the sources, so the unit's links can be
    // skipped.
    if (delta == 0.0f) continue;
    for (std::int32_t j = m_first_link[u]; j < m_first_link[u + 1]; ++j) {
      const std::int32_t source = m_source[j];
      // Adds rather than sets, so a batch can be summed; the caller clears the gradient
      // beforehand.
      gradient[m_line[j]] += delta * a[source];
      if (source >= n_inputs) back[source] += m_weights[m_line[j]] * delta;
    }
  }
}
