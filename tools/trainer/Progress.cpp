/*
 * Counts finished steps from several threads and shows them as a text bar on the standard error
 * stream. Steps go into an atomic counter first; the mutex then guards the end flag, the time of
 * the last drawing and the drawing itself. On a terminal the bar is redrawn as steps arrive, and
 * the closing line is written once, by `finish` or else by the destructor.
 */
#include "tools/trainer/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Rounds to the nearest second and does not split off hours: 3700 s reads "61:40".
std::string clock_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

Progress::Progress(std::string label, std::size_t total)
    : m_label(std::move(label)), m_total(total), m_terminal(isatty(fileno(stderr)) != 0) {
  m_start = m_last_draw = std::chrono::steady_clock::now();
}

Progress::~Progress() { finish(); }

void Progress::advance(std::size_t steps) {
  const std::size_t done = m_done.fetch_add(steps) + steps;
  if (!m_terminal) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto now = std::chrono::steady_clock::now();
  // A skipped drawing loses no steps, since they are already in m_done.
  if (m_finished || now - m_last_draw < std::chrono::milliseconds(200)) return;
  m_last_draw = now;
  draw(done, false);
}

void Progress::finish(const std::string& note) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_finished) return;
  m_finished = true;
  draw(m_done.load(), true);
  std::fprintf(stderr, "%s%s\n", note.empty() ? "" : "  ", note.c_str());
}

void Progress::draw(std::size_t done, bool final_line) {
  constexpr int kWidth = 30;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  // A stage of no steps counts as complete, which avoids dividing by zero.
  const double fraction = m_total > 0 ? static_cast<double>(done) / static_cast<double>(m_total) : 1.0;
  std::string bar(kWidth, '.');
  for (int i = 0; i < static_cast<int>(fraction * kWidth) && i < kWidth; ++i) bar[static_cast<std::size_t>(i)] = '#';
  // The time left assumes a steady pace: 25% done after 10 s gives 10 * 0.75 / 0.25 = 30 s.
  const std::string timing = final_line ? clock_text(elapsed)
                                        : (fraction > 0 ? clock_text(elapsed * (1 - fraction) / fraction) + " left"
                                                        : std::string("--:-- left"));
  std::fprintf(stderr, "%s%-28s [%s] %3d%%  %zu/%zu  %s", m_terminal ? "\r" : "", m_label.c_str(), bar.c_str(),
               static_cast<int>(fraction * 100 + 0.5), done, m_total, timing.c_str());
  if (!final_line) std::fflush(stderr);
}
