/*
 * Matches by moving one cursor through the pattern and another through the line; a mismatch
 * returns at once, so fields stored before it stay in the caller's array.
 */
#include "detect/net_text_scan.h"

#include <cctype>
#include <cstring>

namespace {

// The cast matters: std::isspace is undefined for negative char values.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_space(const char* s) {
  while (is_space(*s)) ++s;
  return s;
}

// Reads an optionally signed decimal integer after any white space; null when
// there is none or it leaves the 32-bit range.
const char* read_int(const char* s, std::int32_t& value) {
  s = skip_space(s);
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (!is_digit(*s)) return nullptr;
  std::int64_t magnitude = 0;
  for (; is_digit(*s); ++s) {
    magnitude = magnitude * 10 + (*s - '0');
    // One above INT32_MAX is let through for -2147483648; testing after every digit also keeps
    // long digit runs from overflowing 64 bits.
    if (magnitude > static_cast<std::int64_t>(INT32_MAX) + 1) return nullptr;
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  // Refuses +2147483648, which the loop lets through.
  if (signed_value > INT32_MAX) return nullptr;
  value = static_cast<std::int32_t>(signed_value);
  return s;
}

}  // namespace

bool net_scan_line(const char* line, const char* pattern, std::int32_t* values, std::size_t capacity) {
  std::size_t stored = 0;
  const char* s = line;
  for (const char* p = pattern; *p != '\0';) {
    if (is_space(*p)) {
      s = skip_space(s);
      ++p;
    } else if (std::strncmp(p, "%*d", 3) == 0 || std::strncmp(p, "%d", 2) == 0) {
      const bool keep = p[1] == 'd';
      std::int32_t value = 0;
      s = read_int(s, value);
      if (s == nullptr) return false;
      if (keep) {
        if (stored == capacity) return false;
        values[stored++] = value;
      }
      p += keep ? 2 : 3;
    } else {
      // At the line's end the terminator differs from any literal, so s never runs past it.
      if (*s != *p) return false;
      ++s;
      ++p;
    }
  }
  return true;
}
