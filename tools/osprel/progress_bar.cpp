#include "tools/osprel/progress_bar.h"

#include <cstdio>

namespace {

constexpr int kWidth = 40;

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ProgressBar::ProgressBar(std::size_t total, bool shown)
    : m_total(total), m_shown(shown), m_start(std::chrono::steady_clock::now()), m_drawn(m_start) {}

double ProgressBar::seconds() const { return since(m_start); }

void ProgressBar::update(std::size_t done) {
  if (!m_shown || (done < m_total && since(m_drawn) < 0.1)) return;
  m_drawn = std::chrono::steady_clock::now();
  const int filled = m_total ? static_cast<int>(done * kWidth / m_total) : kWidth;
  const double elapsed = seconds();
  std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu  %.1f pictures/s", filled,
               "########################################", kWidth - filled, "", done, m_total,
               elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0);
  std::fflush(stderr);
}

void ProgressBar::finish(const BatchCounts& counts, int jobs) {
  if (m_shown) std::fprintf(stderr, "\r\033[K");
  std::fprintf(stderr, "osprel: %s\n", summary_line(counts, seconds(), jobs).c_str());
}

std::string summary_line(const BatchCounts& counts, double seconds, int jobs) {
  char text[200];
  std::snprintf(text, sizeof text, "%zu pictures, %zu heads found, %zu failures, %.1f pictures/s (%.2f s, %d job%s)",
                counts.pictures, counts.heads, counts.failures,
                seconds > 0 ? static_cast<double>(counts.pictures) / seconds : 0.0, seconds, jobs,
                jobs == 1 ? "" : "s");
  return text;
}
