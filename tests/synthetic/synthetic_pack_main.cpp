// Writes the synthetic KTR.data of both head-check outcomes, each with the
// model pack's HS.data beside it, and the offsets where their records end.
// Usage: synthetic_pack HS.data VERIFY.cascade FOLDER
//   FOLDER/accepts/{KTR.data,HS.data,KTR.records}
//   FOLDER/refuses/{KTR.data,HS.data,KTR.records}
//   FOLDER/no-left-eye/{KTR.data,HS.data,KTR.records}: its left eye is called
//   "LEFT EYE LID", so no "LEFT EYE" gives the left eye
//   FOLDER/lifter-v3/{...}, FOLDER/lifter-v4/{...}: the output set in the
//   make_face_x layout and an on-mesh pose lifter stored at version 3 (the
//   load builds its pose shapes) and at version 4 (with those shapes)

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/synthetic/synthetic_pack.h"

namespace {

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

bool write_pack(const std::string& dir, const std::vector<unsigned char>& hs, const SyntheticPack& pack) {
  if (pack.bytes.empty()) return false;
  mkdir(dir.c_str(), 0755);
  std::string ends;
  for (std::size_t end : pack.record_ends) ends += std::to_string(end) + "\n";
  return write_file(dir + "/KTR.data", pack.bytes) && write_file(dir + "/HS.data", hs) &&
         write_file(dir + "/KTR.records", std::vector<unsigned char>(ends.begin(), ends.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: synthetic_pack HS.data VERIFY.cascade FOLDER\n");
    return 2;
  }
  const std::vector<unsigned char> hs = read_file(argv[1]);
  const std::vector<unsigned char> verify = read_file(argv[2]);
  if (hs.empty() || verify.empty()) {
    std::fprintf(stderr, "synthetic_pack: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  const std::string folder = argv[3];
  mkdir(folder.c_str(), 0755);
  const bool written = write_pack(folder + "/accepts", hs, synthetic_ktr(hs, verify, SyntheticHeadCheck::accepts)) &&
                       write_pack(folder + "/refuses", hs, synthetic_ktr(hs, verify, SyntheticHeadCheck::refuses)) &&
                       write_pack(folder + "/no-left-eye", hs,
                                  synthetic_ktr(hs, verify, SyntheticHeadCheck::accepts, "LEFT EYE LID")) &&
                       write_pack(folder + "/lifter-v3", hs, synthetic_on_mesh_ktr(hs, verify, 3)) &&
                       write_pack(folder + "/lifter-v4", hs, synthetic_on_mesh_ktr(hs, verify, 4));
  if (!written) std::fprintf(stderr, "synthetic_pack: cannot write into %s\n", argv[3]);
  return written ? 0 : 1;
}
