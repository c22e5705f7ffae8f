#include "tools/writers/RK_OutStream.h"

#include <fstream>

void RK_OutStream::write(const void* src, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(src);
  m_bytes.insert(m_bytes.end(), p, p + n);
}

bool RK_OutStream::save(const std::string& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
  return static_cast<bool>(file);
}
