#include "tools/osprel/worker_processes.h"

#include "tools/osprel/cpu_share.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Sends without SIGPIPE: a peer that has gone is an error result.
bool send_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// False at the end of the stream or on an error before `size` bytes.
bool read_all(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string ending_of(int status) {
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "unknown end";
}

// An answer on the wire: index, flags, line length, then the line.
struct AnswerHeader {
  std::uint32_t index;
  std::uint32_t flags;
  std::uint32_t length;
};

}  // namespace

WorkerProcesses::~WorkerProcesses() {
  for (Worker& w : m_workers) close_worker(w);
}

int WorkerProcesses::start() {
  const int slot = free_slot();
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    serve(ends[1], slot);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return -1;
  }
  Worker w;
  w.pid = pid;
  w.socket = ends[0];
  if (slot == static_cast<int>(m_workers.size())) {
    m_workers.push_back(w);
  } else {
    m_workers[static_cast<std::size_t>(slot)] = w;
  }
  return slot;
}

// The number of the first worker that has ended, else the next new one.
int WorkerProcesses::free_slot() const {
  for (std::size_t i = 0; i < m_workers.size(); ++i) {
    if (m_workers[i].pid < 0) return static_cast<int>(i);
  }
  return static_cast<int>(m_workers.size());
}

// The worker's life: drop the other workers' sockets (so that each sees the
// end of its task stream when the parent closes its end), keep standard
// output for the parent alone, take its share of the processors when it has
// company, and answer every index until the stream ends.
void WorkerProcesses::serve(int socket, int slot) {
  for (Worker& w : m_workers) {
    if (w.socket >= 0) close(w.socket);
  }
  if (m_planned > 1) take_cpu_share(slot, m_planned);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  std::uint32_t index = 0;
  while (read_all(socket, &index, sizeof index)) {
    std::uint32_t flags = 0;
    const std::string line = m_job(index, flags);
    const AnswerHeader header{index, flags, static_cast<std::uint32_t>(line.size())};
    if (!send_all(socket, &header, sizeof header) || !send_all(socket, line.data(), line.size())) break;
  }
  _exit(0);
}

void WorkerProcesses::send(int worker, std::uint32_t index) {
  Worker& w = m_workers[static_cast<std::size_t>(worker)];
  w.busy = true;
  w.index = index;
  // A worker that has ended shows up in wait() as lost with this index.
  send_all(w.socket, &index, sizeof index);
}

bool WorkerProcesses::read_answer(Worker& w, WorkerAnswer& answer) {
  AnswerHeader header;
  if (!read_all(w.socket, &header, sizeof header)) return false;
  answer.line.resize(header.length);
  if (!read_all(w.socket, &answer.line[0], header.length)) return false;
  answer.index = header.index;
  answer.flags = header.flags;
  return true;
}

bool WorkerProcesses::wait(WorkerAnswer& answer, int& worker) {
  std::vector<pollfd> fds;
  std::vector<int> owners;
  for (std::size_t i = 0; i < m_workers.size(); ++i) {
    if (!m_workers[i].busy) continue;
    fds.push_back(pollfd{m_workers[i].socket, POLLIN, 0});
    owners.push_back(static_cast<int>(i));
  }
  if (fds.empty()) return false;
  while (poll(fds.data(), fds.size(), -1) < 0) {
    if (errno != EINTR) return false;
  }
  std::size_t ready = 0;
  while (fds[ready].revents == 0) ++ready;
  worker = owners[ready];
  Worker& w = m_workers[static_cast<std::size_t>(worker)];
  w.busy = false;
  answer = WorkerAnswer();
  if (read_answer(w, answer)) return true;
  answer.index = w.index;
  answer.lost = true;
  answer.lost_reason = ending_of(close_worker(w));
  return true;
}

int WorkerProcesses::close_worker(Worker& w) {
  if (w.socket >= 0) close(w.socket);
  int status = 0;
  if (w.pid > 0 && waitpid(w.pid, &status, 0) != w.pid) status = 0;
  w = Worker();
  return status;
}
