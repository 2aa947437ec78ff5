#pragma once

namespace didada {

// SIGTERM (a desktop session's logout), SIGINT (Ctrl-C in the terminal) and SIGHUP (the
// terminal closed) turned into an orderly quit: the handler only writes the signal's number
// as one byte into a self-pipe, whose reading end the event loop watches. An impatient second
// Ctrl-C changes nothing; the third of these signals means the quit hangs: the handler then
// releases the key of the port registered for fatal signals (safety/fatal_signals.hpp) and
// ends the process at once with status 128 + the signal. One instance at a time, made by the
// main thread before any other thread; the destructor puts the previous handlers back.
class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // False when the pipe or a handler could not be set up; the signals then keep their
  // default action.
  bool ok() const { return readFd_ >= 0; }
  // Non-blocking; readable once a signal has come.
  int descriptor() const { return readFd_; }
  // The number of a signal that came, 0 when none is waiting.
  int TakeSignal();

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace didada
