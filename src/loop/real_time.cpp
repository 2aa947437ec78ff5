#include "loop/real_time.hpp"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace didada {
namespace {

int SetFifo(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

WorkerScheduling EnterWorkerScheduling(int priority) {
  // The slack is a per-thread value (50 µs by default); 1 ns is the smallest the kernel takes.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  WorkerScheduling got;
  if (priority <= 0) return got;
  int error = SetFifo(priority);
  if (error == EPERM) {
    // An rtprio limit below the priority asked for still allows real time at the limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur < static_cast<rlim_t>(priority)) {
      priority = static_cast<int>(limit.rlim_cur);
      error = SetFifo(priority);
    }
  }
  if (error != 0) {
    got.error = error;
    return got;
  }
  got.realTime = true;
  got.priority = priority;
  return got;
}

void LeaveWorkerScheduling(const WorkerScheduling& entered) {
  if (entered.realTime) {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  }
  prctl(PR_SET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);  // 0: back to the thread's default slack
}

WorkerScheduling ProbeWorkerScheduling(int priority) {
  WorkerScheduling got;
  std::thread([&got, priority] { got = EnterWorkerScheduling(priority); }).join();
  return got;
}

std::string SchedulingLine(const WorkerScheduling& scheduling) {
  if (scheduling.realTime) return "real-time priority: SCHED_FIFO " + std::to_string(scheduling.priority);
  if (scheduling.error == 0) return "normal scheduling: real-time priority not asked for";
  if (scheduling.error == EPERM) {
    return "normal scheduling: SCHED_FIFO not permitted (no rtprio limit for this user and no cap_sys_nice); "
           "keyed edges can be late by a scheduler tick when another program is busy";
  }
  return "normal scheduling: SCHED_FIFO refused: " + std::generic_category().message(scheduling.error);
}

}  // namespace didada
