/*
 * Carries commands and replies over one non-blocking socket. Connect tries the resolved addresses
 * in turn; Exchange sends a command and collects bytes until ParseRigReply finds a whole reply.
 * Both wait through Await, which polls the socket together with the wake descriptor. Failures go
 * through Fail, which closes the socket and empties the buffer, except a RigError, which is
 * returned directly and leaves the connection open. Once closed, Exchange gives Closed until
 * Connect has succeeded again.
 */
#include "rig/rig_connection.hpp"

#include <cerrno>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace didada {
namespace {

// Never negative, because poll takes a negative timeout as no limit; a passed deadline gives 0,
// which still looks at the descriptors once. Rounding up keeps a wait from ending before its
// deadline.
int PollMilliseconds(RigConnection::Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - RigConnection::Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Sorts the errno of connect, send and recv; a number without a case becomes System, and
// RigLostReason then words it from the number itself.
RigFailure FailureOfErrno(int errorNumber) {
  switch (errorNumber) {
    case ECONNREFUSED:
      return RigFailure::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return RigFailure::Unreachable;
    case ETIMEDOUT:
      return RigFailure::Timeout;
    case ECONNRESET:
    case EPIPE:
      return RigFailure::Closed;
    default:
      return RigFailure::System;
  }
}

}  // namespace

RigConnection::RigConnection(int wakeFd, std::stop_token stop) : wakeFd_(wakeFd), stop_(std::move(stop)) {}

RigConnection::~RigConnection() { Close(); }

void RigConnection::Close() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  // Half a reply from the old connection must not be parsed as the start of one on the next.
  buffer_.clear();
}

bool RigConnection::TakeWakeSeen() {
  const bool seen = wakeSeen_;
  wakeSeen_ = false;
  return seen;
}

// The error number comes by value, so a caller's errno is read before Close can change it.
RigExchange RigConnection::Fail(RigFailure failure, int errorNumber) {
  Close();
  return {failure, errorNumber, {}};
}

std::optional<RigExchange> RigConnection::Await(short events, Clock::time_point deadline) {
  switch (WaitFor(events, deadline)) {
    case Wait::Ready:
      return std::nullopt;
    case Wait::Timeout:
      return Fail(RigFailure::Timeout);
    case Wait::Stopped:
      return Fail(RigFailure::Stopped);
    case Wait::Failed:
      break;
  }
  return Fail(RigFailure::System, errno);
}

// The deadline is a fixed moment and the time left is worked out anew on each pass, so signals and
// wakes do not lengthen the wait.
RigConnection::Wait RigConnection::WaitFor(short events, Clock::time_point deadline) {
  while (true) {
    if (stop_.stop_requested()) return Wait::Stopped;
    pollfd fds[2] = {{socket_, events, 0}, {wakeFd_, POLLIN, 0}};
    const int count = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, PollMilliseconds(deadline));
    if (count < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (count == 0) return Wait::Timeout;
    if (wakeFd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
      if (stop_.stop_requested()) return Wait::Stopped;
      std::uint64_t wakes = 0;
      if (::read(wakeFd_, &wakes, sizeof wakes) < 0 && errno != EAGAIN) return Wait::Failed;
      // A read request does not end the wait; it is remembered so that Run can read again after
      // this exchange.
      wakeSeen_ = true;
    }
    // Errors and hang-ups count as ready too: the getsockopt, send or recv that follows reports
    // what happened.
    if (fds[0].revents != 0) return Wait::Ready;
  }
}

RigExchange RigConnection::ConnectOne(const void* info, Clock::time_point deadline) {
  const auto* address = static_cast<const addrinfo*>(info);
  socket_ = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
  if (socket_ < 0) return Fail(RigFailure::System, errno);
  if (::connect(socket_, address->ai_addr, address->ai_addrlen) < 0) {
    if (errno != EINPROGRESS) return Fail(FailureOfErrno(errno), errno);
    if (std::optional<RigExchange> failed = Await(POLLOUT, deadline)) return std::move(*failed);
    int error = 0;
    socklen_t length = sizeof error;
    // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return Fail(RigFailure::System, errno);
    if (error != 0) return Fail(FailureOfErrno(error), error);
  }
  // Commands are a few bytes each; without this every exchange could wait for a delayed ACK.
  const int one = 1;
  ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return {};
}

RigExchange RigConnection::Connect(const RigAddress& address, Clock::duration timeout) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
  if (status == EAI_SYSTEM) return Fail(RigFailure::System, errno);
  if (status != 0 || found == nullptr) {
    // AI_ADDRCONFIG hides loopback addresses on a machine without other interfaces; try again
    // without it before saying the host is unknown.
    hints.ai_flags = AI_NUMERICSERV;
    if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0 || found == nullptr) {
      return Fail(RigFailure::UnknownHost);
    }
  }
  RigExchange result{RigFailure::UnknownHost, 0, {}};
  for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
    // Each address gets the full timeout: with three addresses and 1 s, the attempts may take 3 s
    // together. If they all fail, the last failure is the one returned.
    result = ConnectOne(each, Clock::now() + timeout);
    if (result.failure == RigFailure::None || result.failure == RigFailure::Stopped) break;
  }
  ::freeaddrinfo(found);
  return result;
}

RigExchange RigConnection::Exchange(std::string_view command, Clock::duration timeout) {
  // One deadline covers sending and receiving, so a reply trickling in cannot stretch the
  // exchange.
  const Clock::time_point deadline = Clock::now() + timeout;
  if (socket_ < 0) return Fail(RigFailure::Closed);
  std::string request = "+\\";
  request += command;
  request += '\n';
  std::size_t sent = 0;
  while (sent < request.size()) {
    // With MSG_NOSIGNAL a closed connection gives EPIPE instead of a SIGPIPE, which by default
    // ends the process.
    const ssize_t count = ::send(socket_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (count >= 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(FailureOfErrno(errno), errno);
    if (std::optional<RigExchange> failed = Await(POLLOUT, deadline)) return std::move(*failed);
  }
  while (true) {
    // Parsed from the start again after each chunk; the limit in ParseRigReply also bounds how far
    // the buffer can grow.
    RigReply reply = ParseRigReply(buffer_, command);
    if (reply.status == RigReplyStatus::Garbage) return Fail(RigFailure::Garbage);
    if (reply.status == RigReplyStatus::Complete) {
      buffer_.erase(0, reply.length);
      if (reply.result < 0) {
        const int code = reply.result;
        return {RigFailure::RigError, code, std::move(reply)};
      }
      return {RigFailure::None, 0, std::move(reply)};
    }
    if (std::optional<RigExchange> failed = Await(POLLIN, deadline)) return std::move(*failed);
    char chunk[1024];
    const ssize_t count = ::recv(socket_, chunk, sizeof chunk, 0);
    // Zero bytes is the server's orderly close, here before the reply was whole.
    if (count == 0) return Fail(RigFailure::Closed);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return Fail(FailureOfErrno(errno), errno);
    }
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace didada
