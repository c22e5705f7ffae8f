#pragma once
// The batch run's progress on standard error: a bar redrawn in place (only
// when standard error is a terminal, at most ten times a second) and the
// closing summary line.
// Thread safety: none.

#include <chrono>
#include <cstddef>
#include <string>

struct BatchCounts {
  std::size_t pictures = 0;
  std::size_t heads = 0;     // pictures the library gave a head box and eyes for
  std::size_t failures = 0;  // pictures not read, refused, lost or not drawn
};

class ProgressBar {
 public:
  ProgressBar(std::size_t total, bool shown);
  void update(std::size_t done);
  // Clears the bar and prints the summary line.
  void finish(const BatchCounts& counts, int jobs);
  double seconds() const;

 private:
  std::size_t m_total;
  bool m_shown;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_drawn;
};

// "200 pictures, 150 heads found, 0 failures, 41.3 pictures/s (4.84 s, 2 jobs)"
std::string summary_line(const BatchCounts& counts, double seconds, int jobs);
