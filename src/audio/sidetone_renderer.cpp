#include "audio/sidetone_renderer.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "audio/timed_edge.hpp"

namespace didada {

SidetoneRenderer::SidetoneRenderer(int sampleRate, std::int64_t delayNs)
    : rate_(sampleRate), delayNs_(delayNs), shaper_(sampleRate) {}

void SidetoneRenderer::Render(std::span<float> out, std::int64_t nowNs) {
  const std::int64_t wantedNs = nowNs - delayNs_;
  // Behind by more than kResyncNs: the output stalled. Ahead by more than the delay: buffers
  // were asked for faster than real time (a stream filling up as it starts), and the samples
  // would be rendered for key times not keyed yet.
  const std::int64_t aheadNs = anchored_ ? anchorNs_ + SampleTimeNs(rendered_, rate_) - wantedNs : 0;
  if (!anchored_ || aheadNs < -kResyncNs || aheadNs > std::max(delayNs_, kResyncNs / 4)) {
    anchored_ = true;
    anchorNs_ = wantedNs;
    rendered_ = 0;
  }
  shaper_.SetTone(pitchHz_.load(std::memory_order_relaxed), level_.load(std::memory_order_relaxed));
  const bool enabled = enabled_.load(std::memory_order_relaxed);
  const std::int64_t sampleNs = 1'000'000'000 / rate_;
  std::optional<KeyChange> next = changes_.Peek();
  for (float& sample : out) {
    const std::int64_t timeNs = anchorNs_ + SampleTimeNs(rendered_++, rate_);
    if (!next && !down_ && shiftNs_ != 0 && timeNs - lastChangeNs_ >= kSettleNs) shiftNs_ = 0;
    if (next && next->timeNs + shiftNs_ <= timeNs) {
      const std::int64_t lateNs = timeNs - (next->timeNs + shiftNs_);
      if (lateNs > sampleNs) shiftNs_ += lateNs;
      down_ = next->down;
      lastChangeNs_ = timeNs;
      shaper_.Key(down_);
      changes_.Pop();
      next = changes_.Peek();
    }
    const float value = shaper_.Next();
    sample = enabled ? value : 0.0f;
  }
}

}  // namespace didada
