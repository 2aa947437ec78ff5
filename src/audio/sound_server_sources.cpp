/*
 * Asks the PulseAudio server for its sources and builds the ALSA device string that opens one of
 * them. The listing drives a private main loop on the calling thread: it connects, sends two
 * queries and dispatches until both callbacks have reported or time runs out. The result is empty
 * when the server could not be asked in time, whereas a server without sources gives an empty
 * list.
 */
#include "audio/sound_server_sources.hpp"

#include <chrono>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

namespace didada {
namespace {

constexpr auto kAnswerTime = std::chrono::milliseconds(1000);
constexpr int kPollSliceUs = 50'000;

struct Listing {
  bool serverInfoDone = false;
  bool sourcesDone = false;
  std::string defaultSource;
  std::vector<SoundServerSource> sources;
};

void OnServerInfo(pa_context* /*context*/, const pa_server_info* info, void* user) {
  auto& listing = *static_cast<Listing*>(user);
  // A null info still counts as an answer, so the wait does not run on to the deadline; the
  // default's name then stays empty.
  if (info != nullptr && info->default_source_name != nullptr) listing.defaultSource = info->default_source_name;
  listing.serverInfoDone = true;
}

void OnSourceInfo(pa_context* /*context*/, const pa_source_info* info, int last, void* user) {
  auto& listing = *static_cast<Listing*>(user);
  // The call with a nonzero `last` closes the list and carries no source, so nothing is added for
  // it.
  if (last != 0 || info == nullptr) {
    listing.sourcesDone = true;
    return;
  }
  listing.sources.push_back({info->name != nullptr ? info->name : "",
                             info->description != nullptr ? info->description : "", false,
                             info->monitor_of_sink != PA_INVALID_INDEX});
}

// Runs the loop until `done` holds, the context fails or the deadline passes.
template <class Done>
bool RunUntil(pa_mainloop* loop, pa_context* context, std::chrono::steady_clock::time_point deadline, Done done) {
  while (!done()) {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The prepare timeout is in microseconds: the poll wakes after 50 ms at the latest, so the
    // deadline is checked even when the server is silent.
    if (pa_mainloop_prepare(loop, kPollSliceUs) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<SoundServerSource>> ListSoundServerSources() {
  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return std::nullopt;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "didada");
  std::optional<std::vector<SoundServerSource>> result;
  // One deadline covers connecting and both queries: if connecting takes 700 ms, 300 ms are left
  // for the answers.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  // NOAUTOSPAWN keeps a mere listing from starting a sound server that is not running.
  if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
      RunUntil(loop, context, deadline, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
    // The callbacks fill this local during dispatch inside RunUntil, on this same thread, so it
    // needs no lock.
    Listing listing;
    pa_operation* server = pa_context_get_server_info(context, &OnServerInfo, &listing);
    pa_operation* sources = pa_context_get_source_info_list(context, &OnSourceInfo, &listing);
    if (server != nullptr && sources != nullptr &&
        RunUntil(loop, context, deadline, [&] { return listing.serverInfoDone && listing.sourcesDone; })) {
      // The default is marked only now because the two answers may arrive in either order.
      for (SoundServerSource& source : listing.sources) source.isDefault = source.name == listing.defaultSource;
      result = std::move(listing.sources);
    }
    if (server != nullptr) pa_operation_unref(server);
    if (sources != nullptr) pa_operation_unref(sources);
  }
  // The context works through the loop's API, so it is released before the loop is freed.
  if (context != nullptr) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(loop);
  return result;
}

std::string SoundServerAlsaDevice(const std::string& source) {
  // The plugin's one argument, quoted so that the dots and dashes of a source name stay in it.
  std::string quoted;
  for (const char c : source) {
    // A quote or backslash in the name would otherwise end or alter the quoted argument: a"b is
    // written as a\"b.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "pulse:DEVICE=\"" + quoted + "\"";
}

}  // namespace didada
