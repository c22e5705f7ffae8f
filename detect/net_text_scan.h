#pragma once
// Matching one line of a network text against a formatted-input pattern, the
// way the network texts are written:
//   %d   reads a signed decimal integer (white space before it is skipped),
//   %*d  reads one and discards it,
//   a blank or a newline matches any run of white space, including none,
//   any other character must be present literally.
// The whole pattern must match; anything after it on the line is ignored.
// A number that does not fit 32 bits does not match. Thread safety: none
// needed (no state).

#include <cstddef>
#include <cstdint>

// Stores the %d fields, in order, into values[0 .. capacity-1]. False when
// the line does not match the whole pattern or has more fields than capacity.
bool net_scan_line(const char* line, const char* pattern, std::int32_t* values, std::size_t capacity);
