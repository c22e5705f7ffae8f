#pragma once
// Every n-th of a list so that at most `limit` items remain, spread evenly
// over it from the first (the whole list when `limit` is 0), for quick looks
// at part of the data. Thread safety: no state.

#include <cstddef>
#include <vector>

template <class T>
std::vector<T> SpreadEvenly(const std::vector<T>& items, std::size_t limit) {
  if (limit == 0 || items.size() <= limit) return items;
  std::vector<T> kept;
  for (std::size_t i = 0; i < limit; ++i) kept.push_back(items[i * items.size() / limit]);
  return kept;
}
