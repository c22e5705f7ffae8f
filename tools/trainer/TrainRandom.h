#pragma once
// TrainRandom: the trainer's random numbers. A xoshiro256** stream seeded
// through splitmix64, with uniform, integer and normal draws computed by the
// trainer itself (not by the standard library's distributions, whose results
// differ between implementations), so a seed gives the same numbers on every
// machine. Streams for independent pieces of work are derived from a seed and
// a few integers (`derive`), so work split over threads draws the same
// numbers whatever the threads' timing. Thread safety: one stream per thread.

#include <cstdint>

class TrainRandom {
 public:
  explicit TrainRandom(std::uint64_t seed);

  // A seed for an independent stream, from a seed and up to three labels.
  static std::uint64_t derive(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0);

  std::uint64_t next();
  double uniform();                         // [0, 1)
  double uniform(double low, double high);  // [low, high)
  std::uint32_t below(std::uint32_t n);     // 0 .. n-1; n > 0
  bool chance(double p) { return uniform() < p; }
  double normal();                          // mean 0, deviation 1
  // exp of a uniform draw in [log low, log high): scales spread evenly.
  double log_uniform(double low, double high);

 private:
  std::uint64_t m_state[4];
};
