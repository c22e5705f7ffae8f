#pragma once
// Progress: a progress bar on the standard error stream for one stage of
// long work ("label [#####.....]  45%  1234/2741  0:12 left"). On a terminal
// the bar is redrawn in place a few times a second; otherwise only the
// finished stage is written, as one line, so logs stay readable.
// Thread safety: `advance` may be called from several threads.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

class Progress {
 public:
  Progress(std::string label, std::size_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void advance(std::size_t steps = 1);
  // Ends the bar with a note after it (the bar is ended by the destructor
  // too, without a note).
  void finish(const std::string& note = "");

 private:
  void draw(std::size_t done, bool final_line);

  std::string m_label;
  std::size_t m_total;
  std::atomic<std::size_t> m_done{0};
  bool m_terminal;
  bool m_finished = false;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_last_draw;
  std::mutex m_mutex;
};
