#pragma once
// Forked copies of the osprel program that analyse pictures side by side.
// Each worker gets one picture index at a time over its own socket, runs
// the job on it and answers over the same socket with the picture's flags
// and output line. The library is initialised before the workers start, so each
// child holds its own engine (copied at the fork) and its own head-search
// threads. The object owns the sockets and the children; destroying it
// closes the sockets and waits for the children.
// Thread safety: none; used by the parent's one thread.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WorkerAnswer {
  std::uint32_t index = 0;
  std::uint32_t flags = 0;  // the job's own flags, passed through
  std::string line;
  bool lost = false;        // the worker ended before answering
  std::string lost_reason;  // how it ended, when lost
};

class WorkerProcesses {
 public:
  // Runs in the worker on one picture index: its output line and flags.
  using Job = std::function<std::string(std::uint32_t index, std::uint32_t& flags)>;

  // `planned` workers share the processors: worker k runs on its share
  // (cpu_share.h) when there are several.
  WorkerProcesses(Job job, int planned) : m_job(std::move(job)), m_planned(planned) {}
  ~WorkerProcesses();
  WorkerProcesses(const WorkerProcesses&) = delete;
  WorkerProcesses& operator=(const WorkerProcesses&) = delete;

  // Forks one more worker (or one in place of a worker that ended); -1 when
  // the system refuses, else its number.
  int start();
  // Gives worker `worker` (idle, alive) picture `index`.
  void send(int worker, std::uint32_t index);
  // Waits for the next answer of a busy worker; `worker` says whose. A worker
  // that ended instead is reaped and its picture comes back `lost`; the
  // number may then be given to start() again. False when no worker is busy.
  bool wait(WorkerAnswer& answer, int& worker);

 private:
  struct Worker {
    pid_t pid = -1;
    int socket = -1;  // the parent's end
    bool busy = false;
    std::uint32_t index = 0;
  };

  int free_slot() const;
  [[noreturn]] void serve(int socket, int slot);
  // Closes the socket and waits for the child: its wait status.
  int close_worker(Worker& w);
  bool read_answer(Worker& w, WorkerAnswer& answer);

  Job m_job;
  int m_planned;
  std::vector<Worker> m_workers;
};
