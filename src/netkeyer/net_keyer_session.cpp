/*
 * Carries out parsed requests on the station, some at once and the others through a queue.
 * OnRequest sorts the commands and ends with Pump, which runs queued steps from the front while
 * the station has nothing left to key. A step that keys something stops that loop, so Pump has to
 * be called again as keying advances or the queue stands still. Each step carries the peer its
 * request came from, so replies reach the right logger even when several send.
 */
#include "netkeyer/net_keyer_session.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "transmit/wpm.hpp"

namespace didada {
namespace {

constexpr int kMinWpm = 4;
constexpr int kMaxWpm = 60;
constexpr std::string_view kBreak = "break\r\n";

}  // namespace

NetKeyerSession::NetKeyerSession(NetKeyerStation& station, Reply reply) : station_(station), reply_(std::move(reply)) {}

void NetKeyerSession::OnRequest(std::string_view datagram, const NetKeyerPeer& from) {
  bool text = false;
  for (NetKeyerCommand& command : ParseNetKeyerRequest(datagram)) {
    switch (command.code) {
      case NetKeyerCode::Journal:
      case NetKeyerCode::Key:
        // Marks that this request has text, which releases a pending ESC h reply below. A request
        // without any leaves that reply waiting.
        text = true;
        [[fallthrough]];
      case NetKeyerCode::SpeedStep:
      case NetKeyerCode::Echo:
      case NetKeyerCode::Speed:
      case NetKeyerCode::Tune:
        steps_.push_back({command.code, command.value, std::move(command.text), from});
        break;
      case NetKeyerCode::Reset:
        replyAfter_.reset();
        // Restored only if a logger changed the speed; otherwise the operator's position stands.
        if (operatorSpeedIndex_) station_.SetSpeedIndex(*operatorSpeedIndex_);
        operatorSpeedIndex_.reset();
        loggerSpeed_.reset();
        station_.ResetSound();
        break;
      case NetKeyerCode::Tone:
        station_.SetTone(command.value);
        break;
      case NetKeyerCode::Volume:
        station_.SetVolume(command.value);
        break;
      case NetKeyerCode::Abort:
        Abort();
        break;
      case NetKeyerCode::ReplyAfter:
        // Kept as an Echo step, ready to be queued unchanged. There is one slot, so a newer ESC h
        // replaces an older one, whoever sent it.
        replyAfter_ = Step{NetKeyerCode::Echo, 0, "h" + command.text + "\r\n", from};
        break;
      case NetKeyerCode::WordMode:
      case NetKeyerCode::Weight:
      case NetKeyerCode::Ptt:
      case NetKeyerCode::PttDelay:
        break;
      case NetKeyerCode::Ignored:
      case NetKeyerCode::Refused:
        Note(command.text);
        break;
    }
  }
  // Queued behind all steps of this request, its own '^' echo included, and addressed to the
  // sender of the ESC h rather than of the text.
  if (text && replyAfter_) {
    steps_.push_back(std::move(*replyAfter_));
    replyAfter_.reset();
  }
  Pump();
}

void NetKeyerSession::Pump() {
  // Steps that key nothing, such as speed changes and echoes, run one after another in a single
  // call. Units the operator sent hold the queue back too.
  while (!steps_.empty() && station_.UnitsLeft() == 0) {
    // Taken off the queue before it runs, so a callback that enters the session again does not
    // meet the same step twice.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    switch (step.code) {
      case NetKeyerCode::Journal:
        station_.Journal(step.text);
        break;
      case NetKeyerCode::Key:
        station_.Key(std::move(step.text));
        break;
      case NetKeyerCode::SpeedStep:
        // Worked out when its turn comes, so it builds on the speed steps queued before it.
        SetWpm(CurrentWpm() + step.value);
        break;
      case NetKeyerCode::Speed:
        SetWpm(step.value);
        break;
      case NetKeyerCode::Echo:
        reply_(step.peer, step.text);
        break;
      // Seconds become units at the speed in force at this moment; three units would be keyed as
      // "1110".
      case NetKeyerCode::Tune:
        // Key down for the time asked, then up; an abort ends it early. 0 keys nothing.
        if (const long units = UnitsInSeconds(station_.SpeedIndex(), step.value); units > 0)
          station_.Key(std::string(static_cast<std::size_t>(units), '1') + "0");
        break;
      default:
        break;
    }
  }
}

int NetKeyerSession::CurrentWpm() const {
  // Counting from the exact figure avoids drift: after a request for 30, '+' gives 32 even if the
  // chosen position stands for a slightly different speed.
  if (loggerSpeed_ && loggerSpeed_->second == station_.SpeedIndex()) return loggerSpeed_->first;
  return WpmForSpeedIndex(station_.SpeedIndex());
}

void NetKeyerSession::SetWpm(int wpm) {
  // A step past the end stops there: 59 + 2 becomes 60.
  wpm = std::clamp(wpm, kMinWpm, kMaxWpm);
  // Saved before the station is changed and only the first time; a later save would record a
  // logger's speed as the operator's.
  if (!operatorSpeedIndex_) operatorSpeedIndex_ = station_.SpeedIndex();
  const int index = SpeedIndexForWpm(wpm);
  loggerSpeed_ = std::pair{wpm, index};
  station_.SetSpeedIndex(index);
}

// Each peer with a queued echo gets one "break", however many it was waiting for. A reply still
// held for the next text is dropped without one.
void NetKeyerSession::Abort() {
  std::vector<NetKeyerPeer> waiting;
  const auto add = [&waiting](const NetKeyerPeer& peer) {
    if (std::find(waiting.begin(), waiting.end(), peer) == waiting.end()) waiting.push_back(peer);
  };
  for (const Step& step : steps_) {
    if (step.code == NetKeyerCode::Echo) add(step.peer);
  }
  // Emptied before Stop, so a Pump triggered by the stop finds nothing to start.
  steps_.clear();
  replyAfter_.reset();
  station_.Stop();
  for (const NetKeyerPeer& peer : waiting) reply_(peer, kBreak);
}

void NetKeyerSession::Note(const std::string& note) {
  // Repeats are recognised by the exact text, so "out of range: 98" and "out of range: 99" are
  // both reported. A note counts as given even when no onNote is set.
  if (noted_.insert(note).second && onNote) onNote(note);
}

}  // namespace didada
