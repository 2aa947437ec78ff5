#pragma once

#include <string>

namespace didada {

// What scheduling the worker thread got.
struct WorkerScheduling {
  bool realTime = false;  // SCHED_FIFO
  int priority = 0;       // its SCHED_FIFO priority when realTime
  int error = 0;          // why not, an errno value; 0 with realTime false: it was not asked for
};

// The SCHED_FIFO priority the station's worker asks for: above the desktop's threads, below the
// kernel's own real-time threads and the audio servers'.
constexpr int kWorkerRealTimePriority = 10;

// For the calling thread: the timer slack to 1 ns, so that a sleep to an absolute deadline
// ends as close to it as the kernel can; then SCHED_FIFO at `priority`, or at the highest
// priority the user's rtprio limit allows when that is lower. A refusal leaves the thread as it
// was. priority 0 asks for nothing.
WorkerScheduling EnterWorkerScheduling(int priority);

// Puts the calling thread back to normal scheduling and the default timer slack after
// EnterWorkerScheduling, so that a thread that ran the loop and goes on is as it was.
void LeaveWorkerScheduling(const WorkerScheduling& entered);

// What the worker would get, found out in a short-lived thread without touching the caller:
// for "/i" and for the line printed at start before the worker runs.
WorkerScheduling ProbeWorkerScheduling(int priority = kWorkerRealTimePriority);

// "real-time priority: SCHED_FIFO 10" or "normal scheduling: <reason>", for the terminal.
std::string SchedulingLine(const WorkerScheduling& scheduling);

}  // namespace didada
