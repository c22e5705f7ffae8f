#pragma once
// The synthetic data files the build writes (tests/synthetic/), the photo
// the fine-detail host tests process, and readers of a pack's files.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const std::string kPacks = std::string(OSPREL_BINARY_DIR) + "/tests/synthetic/packs/";
inline const std::string kPhoto = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg";

// One annotation of an output set as the getters should report it.
struct Layout {
  const char* label;
  int points;
};

inline std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The offsets where the records of `pack`'s KTR.data end, in file order.
inline std::vector<std::size_t> RecordEnds(const std::string& pack) {
  std::ifstream file(kPacks + pack + "/KTR.records");
  std::vector<std::size_t> ends;
  for (std::size_t end = 0; file >> end;) ends.push_back(end);
  return ends;
}
