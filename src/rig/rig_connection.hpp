#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "rig/rig_address.hpp"
#include "rig/rig_reply.hpp"

namespace didada {

// Why an exchange with rigctld failed; the reason text is chosen from it.
enum class RigFailure {
  None,
  UnknownHost,  // getaddrinfo found no address
  Refused,      // nothing listens there
  Unreachable,  // no route, network down
  Timeout,      // no connection or no whole reply within the timeout
  Closed,       // the server closed the connection
  Garbage,      // the bytes were not a reply to the command
  RigError,     // a whole reply ending "RPRT n" with n < 0
  System,       // another system error, errorNumber tells which
  Stopped,      // the owner asked the thread to stop while it waited
};

struct RigExchange {
  RigFailure failure = RigFailure::None;
  int errorNumber = 0;  // errno for System, the RPRT code for RigError
  RigReply reply;       // Complete when failure is None or RigError
};

// One TCP connection to rigctld, non-blocking, each wait bounded by poll. Used by one thread
// only; `wakeFd` (an eventfd owned by the caller, may be -1) is polled with the socket so that
// a stop request ends a wait at once: when it becomes readable the wait ends with Stopped if
// `stop` has been requested, otherwise it is drained and noted for TakeWakeSeen.
class RigConnection {
 public:
  using Clock = std::chrono::steady_clock;

  RigConnection(int wakeFd, std::stop_token stop);
  ~RigConnection();
  RigConnection(const RigConnection&) = delete;
  RigConnection& operator=(const RigConnection&) = delete;

  // Resolves and connects, trying every address getaddrinfo gives, within `timeout` each.
  RigExchange Connect(const RigAddress& address, Clock::duration timeout);
  // Sends "+\<command>\n" and reads its whole reply within `timeout`. Any failure but RigError
  // closes the connection, so a late reply can never be taken for the next one.
  RigExchange Exchange(std::string_view command, Clock::duration timeout);
  void Close();
  bool Connected() const { return socket_ >= 0; }
  // Whether the wake descriptor fired (and was drained) during a wait since the last call.
  bool TakeWakeSeen();

 private:
  enum class Wait { Ready, Timeout, Stopped, Failed };
  Wait WaitFor(short events, Clock::time_point deadline);
  // WaitFor as an exchange's outcome: nullopt when ready, otherwise the failure (closed).
  std::optional<RigExchange> Await(short events, Clock::time_point deadline);
  RigExchange ConnectOne(const void* addressInfo, Clock::time_point deadline);
  RigExchange Fail(RigFailure failure, int errorNumber = 0);

  int socket_ = -1;
  int wakeFd_;
  std::stop_token stop_;
  bool wakeSeen_ = false;
  std::string buffer_;
};

}  // namespace didada
