#pragma once
// UnitRandom: a uniform value in [0, 1) from the top 53 bits of one draw of
// the model-pack tools' generator, the same on every platform (the standard
// distributions are not).

#include <random>

inline double UnitRandom(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }
