#include "tools/osprel/batch_run.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/osprel/picture_job.h"
#include "tools/osprel/progress_bar.h"
#include "tools/osprel/worker_processes.h"

namespace {

// A picture's flags as the workers send them.
constexpr std::uint32_t kFull = 1;    // full result, drawing written
constexpr std::uint32_t kHead = 2;    // head box and eyes
constexpr std::uint32_t kFailed = 4;  // not read, refused or not drawn

std::uint32_t flags_of(const PictureResult& r) {
  return (full_result(r) ? kFull : 0) | (r.result == 1 ? kHead : 0) | (failed(r) ? kFailed : 0);
}

// Collects the answers and prints them in picture order as soon as every
// earlier picture has been printed.
class OrderedOutput {
 public:
  explicit OrderedOutput(std::size_t count) : m_lines(count), m_flags(count), m_ready(count, false) {}

  void add(std::size_t index, std::string line, std::uint32_t flags) {
    m_lines[index] = std::move(line);
    m_flags[index] = flags;
    m_ready[index] = true;
    ++m_done;
    for (; m_printed < m_ready.size() && m_ready[m_printed]; ++m_printed) {
      std::cout << m_lines[m_printed] << '\n';
      std::string().swap(m_lines[m_printed]);
      count(m_flags[m_printed]);
    }
    std::cout.flush();
  }

  // A picture no worker answered for: its line says why.
  void add_lost(std::size_t index, const std::string& path, const std::string& error) {
    PictureResult r;
    r.path = path;
    r.error = error;
    add(index, to_json(r), flags_of(r));
  }

  std::size_t done() const { return m_done; }
  const BatchCounts& counts() const { return m_counts; }
  bool all_full() const { return m_all_full; }

 private:
  void count(std::uint32_t flags) {
    ++m_counts.pictures;
    if (flags & kHead) ++m_counts.heads;
    if (flags & kFailed) ++m_counts.failures;
    if (!(flags & kFull)) m_all_full = false;
  }

  std::vector<std::string> m_lines;
  std::vector<std::uint32_t> m_flags;
  std::vector<bool> m_ready;
  std::size_t m_done = 0;
  std::size_t m_printed = 0;
  BatchCounts m_counts;
  bool m_all_full = true;
};

}  // namespace

int run_batch(const OsprelOptions& options) {
  const std::size_t count = options.images.size();
  WorkerProcesses workers([&](std::uint32_t index, std::uint32_t& flags) {
    const PictureResult r = run_picture(options, index);
    flags = flags_of(r);
    return to_json(r);
  }, options.jobs);
  OrderedOutput output(count);
  ProgressBar progress(count, isatty(STDERR_FILENO) == 1);
  std::size_t next = 0;
  // Hands the next picture to `worker`, or to a new worker when it is -1.
  // When no worker can be started the picture waits for a busy one.
  auto give_next = [&](int worker) {
    if (next >= count) return;
    if (worker < 0) worker = workers.start();
    if (worker >= 0) workers.send(worker, static_cast<std::uint32_t>(next++));
  };
  for (int i = 0; i < options.jobs; ++i) give_next(-1);
  WorkerAnswer answer;
  int worker = -1;
  while (workers.wait(answer, worker)) {
    if (answer.lost) {
      output.add_lost(answer.index, options.images[answer.index],
                      "the worker process analysing it ended (" + answer.lost_reason + ")");
    } else {
      output.add(answer.index, std::move(answer.line), answer.flags);
    }
    progress.update(output.done());
    give_next(answer.lost ? -1 : worker);
  }
  for (; next < count; ++next) output.add_lost(next, options.images[next], "no worker process could be started");
  progress.finish(output.counts(), options.jobs);
  return output.all_full() ? 0 : 1;
}
