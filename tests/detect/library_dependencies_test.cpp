// The shared library's run-time dependencies, read from its ELF dynamic
// section: zlib and the C and C++ runtime only (the sanitizers' runtimes in
// a sanitizer build), no OpenCV.

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of a 64-bit little-endian ELF file; fails the test
// when the file is not one or its dynamic section is out of bounds.
std::vector<std::string> needed_libraries(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr header;
  if (bytes.size() < sizeof header) {
    ADD_FAILURE() << path << " is too short for an ELF header";
    return names;
  }
  // Headers and entries are copied out with memcpy because the byte buffer promises no alignment
  // for the ELF structs.
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    ADD_FAILURE() << path << " is not a 64-bit ELF file";
    return names;
  }
  // An index at or past e_shnum yields a zeroed header: its type is SHT_NULL, so the loop below
  // skips it, and as a string table its size of 0 fails the bounds check.
  auto section = [&](std::size_t index) {
    Elf64_Shdr s{};
    const std::size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
    if (index < header.e_shnum && at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    // A dynamic section's sh_link is the index of the string table that holds its names.
    const Elf64_Shdr strings = section(dynamic.sh_link);
    const bool inside = dynamic.sh_offset + dynamic.sh_size <= bytes.size() &&
                        strings.sh_offset + strings.sh_size <= bytes.size() && strings.sh_size > 0;
    if (!inside) {
      ADD_FAILURE() << path << ": dynamic section out of bounds";
      return names;
    }
    // Only whole entries are read; a DT_NULL entry ends the list even when the section has room
    // for more.
    for (std::size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, bytes.data() + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      // For DT_NEEDED, d_val is an offset into the string table, not a file position: with the
      // table at 1000 and d_val 25, the name starts at byte 1025.
      if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size) continue;
      const char* name = bytes.data() + strings.sh_offset + entry.d_un.d_val;
      // strnlen stops at the table's end if the last name has no terminator.
      names.emplace_back(name, strnlen(name, strings.sh_size - entry.d_un.d_val));
    }
  }
  return names;
}

// Matches at the start of the name only, so a version suffix is accepted: "libz.so.1" passes,
// "xlibz.so" does not.
bool allowed(const std::string& name) {
  for (const char* prefix : {"libz.so", "libstdc++.so", "libm.so", "libgcc_s.so", "libc.so", "libpthread.so",
                             "libdl.so", "librt.so", "ld-linux", "libasan.so", "libubsan.so"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(LibraryDependencies, ZlibAndTheRuntimeOnly) {
  const std::vector<std::string> needed = needed_libraries(OSPREL_LIBRARY);
  // needed_libraries also returns an empty list when it fails, and the loop below would then check
  // nothing.
  ASSERT_FALSE(needed.empty()) << "no NEEDED entries read from " << OSPREL_LIBRARY;
  bool zlib = false;
  for (const std::string& name : needed) {
    EXPECT_EQ(name.find("opencv"), std::string::npos) << OSPREL_LIBRARY << " needs " << name;
    EXPECT_TRUE(allowed(name)) << OSPREL_LIBRARY << " needs " << name;
    zlib = zlib || name.rfind("libz.so", 0) == 0;
  }
  EXPECT_TRUE(zlib) << "the compressed image record needs zlib";
}

}  // namespace
