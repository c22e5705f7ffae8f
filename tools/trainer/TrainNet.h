#pragma once
// TrainNet: a feed-forward network of tanh units with the topology of one of
// the compiled-in networks (tools/netgen), for training by backpropagation.
//
// The forward pass computes exactly what FastForwardPass computes on a
// NeuralNet built from the same text and weights: each unit's links in
// connection-line order, summed in single precision, tanh taken in double
// precision of the float sum (this file is built without fused multiply-adds,
// like NeuralNet.cpp), so a trained network behaves bit for bit the same once
// compiled into the library. The backward pass runs the units in reverse
// number order, which is a correct order because every connection runs from a
// lower to a higher unit.
//
// The network owns its weights (one per connection line, in line order).
// Evaluation state lives in a caller's TrainPass, so one network can be
// evaluated by several threads at once, each with its own pass, as long as
// nobody changes the weights meanwhile. Thread safety: as just said.

#include <cstdint>
#include <vector>

#include "tools/netgen/net_topology.h"

// The per-evaluation state: each unit's activation and, after backward, the
// loss gradient with respect to it.
struct TrainPass {
  std::vector<float> activation;
  std::vector<float> back;
};

class TrainNet {
 public:
  // The topology must come from BuildNetTopology (unit 0 the bias unit, one
  // output unit last, connections from lower to higher units).
  explicit TrainNet(const NetTopology& topology);

  const NetTopology& topology() const { return m_topology; }
  // The number of input values: the window pixels, units 1 .. n_inputs-1.
  std::int32_t input_count() const { return m_topology.n_inputs - 1; }
  std::size_t weight_count() const { return m_weights.size(); }

  const std::vector<float>& weights() const { return m_weights; }
  // False (nothing changed) unless there is one weight per connection.
  bool set_weights(const std::vector<float>& weights);
  // For the optimiser: the weights in place, in connection-line order.
  float* weight_data() { return m_weights.data(); }

  TrainPass make_pass() const;

  // Sets the inputs (input_count() values), evaluates every unit and returns
  // the output activation.
  float forward(const float* inputs, TrainPass& pass) const;

  // After forward on the same pass: adds to `gradient` (weight_count()
  // values, connection-line order) the derivative of the loss with respect
  // to each weight, given `output_delta`, the loss's derivative with respect
  // to the output unit's weighted sum.
  void backward(float output_delta, TrainPass& pass, float* gradient) const;

 private:
  NetTopology m_topology;
  std::int32_t m_first_output = 0;
  std::vector<std::int32_t> m_first_link;  // per unit and one more: the unit's links
  std::vector<std::int32_t> m_source;      // per link: its source unit
  std::vector<std::int32_t> m_line;        // per link: its connection line
  std::vector<float> m_weights;            // per connection line
};
