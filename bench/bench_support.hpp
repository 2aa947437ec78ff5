#pragma once

// Helpers shared by the timing benchmarks: pinning, a competing busy process, real-time
// priority for the calling thread, a thread's processor time and quantiles.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace didada::bench {

inline void PinThread(pthread_t thread, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (const int error = pthread_setaffinity_np(thread, sizeof set, &set); error != 0) {
    std::fprintf(stderr, "pthread_setaffinity_np(cpu %d): %s\n", cpu, std::strerror(error));
    std::exit(1);
  }
}

// The last two processors this process may run on: the worker's core and one for the rest.
inline std::pair<int, int> ChooseCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cpus.size() < 2; --cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  if (cpus.size() < 2) cpus.push_back(cpus.front());
  return {cpus[0], cpus[1]};
}

// A process spinning on `cpu` at normal priority until Stop.
class Competitor {
 public:
  explicit Competitor(int cpu) {
    pid_ = fork();
    if (pid_ == 0) {
      PinThread(pthread_self(), cpu);
      volatile std::uint64_t spin = 0;
      for (;;) spin = spin + 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it settle on the core
  }
  ~Competitor() { Stop(); }
  Competitor(const Competitor&) = delete;
  Competitor& operator=(const Competitor&) = delete;
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

// SCHED_FIFO `priority` (0: SCHED_OTHER) for the calling thread; threads it creates inherit it.
inline bool SetOwnScheduling(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), priority > 0 ? SCHED_FIFO : SCHED_OTHER, &param) == 0;
}

// Processor time a thread has used, in seconds.
inline double ThreadCpuSeconds(pthread_t thread) {
  clockid_t clock{};
  if (pthread_getcpuclockid(thread, &clock) != 0) return 0;
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Quantiles {
  double p50 = 0, p99 = 0, max = 0;
  std::size_t count = 0;
};

inline Quantiles QuantilesOf(std::vector<double> values) {
  Quantiles q;
  q.count = values.size();
  if (values.empty()) return q;
  std::sort(values.begin(), values.end());
  const auto at = [&](double quantile) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(quantile * static_cast<double>(values.size())))];
  };
  q.p50 = at(0.50);
  q.p99 = at(0.99);
  q.max = values.back();
  return q;
}

}  // namespace didada::bench
