/*
 * Produces reproducible random numbers from a 256-bit state filled from one seed. The other draws
 * all go through `next`, so the order and number of calls decide what each one returns. `derive`
 * touches no stream and only hashes numbers into a new seed.
 */
#include "tools/trainer/TrainRandom.h"

#include "tools/netgen/net_weights.h"

#include <cmath>
#include <initializer_list>

namespace {

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

TrainRandom::TrainRandom(std::uint64_t seed) {
  for (std::uint64_t& s : m_state) s = SplitMix64(seed);
}

std::uint64_t TrainRandom::derive(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t state = seed;
  std::uint64_t h = SplitMix64(state);
  // Each label is mixed into the hash so far, so (1, 2) and (2, 1) give different seeds. Labels
  // left out count as 0.
  for (std::uint64_t label : {a, b, c}) {
    state = h ^ label;
    h = SplitMix64(state);
  }
  return h;
}

std::uint64_t TrainRandom::next() {
  const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
  const std::uint64_t t = m_state[1] << 17;
  m_state[2] ^= m_state[0];
  m_state[3] ^= m_state[1];
  m_state[1] ^= m_state[2];
  m_state[0] ^= m_state[3];
  m_state[2] ^= t;
  m_state[3] = rotl(m_state[3], 45);
  return result;
}

// Keeps the top 53 bits, which a double holds exactly; the largest result is 1 - 2^-53.
double TrainRandom::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double TrainRandom::uniform(double low, double high) { return low + (high - low) * uniform(); }

// Scales the upper 32 bits by n without a division: 2^31 with n = 10 gives 5.
std::uint32_t TrainRandom::below(std::uint32_t n) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next() >> 32) * n) >> 32);
}

double TrainRandom::normal() {
  // Without the flip a draw of 0 would reach log(0).
  const double u1 = 1.0 - uniform();  // (0, 1]
  const double u2 = uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// Both bounds must be above 0.
double TrainRandom::log_uniform(double low, double high) {
  return std::exp(uniform(std::log(low), std::log(high)));
}
