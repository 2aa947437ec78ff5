/*
 * Puts a sidetone on a port by passing key changes to a renderer as well as to the wrapped port.
 * When the sidetone is disabled or cannot open, the caller gets its port back unwrapped.
 */
#include "audio/sidetone_port.hpp"

#include <ctime>
#include <variant>

#include "text/cp1251_literal.hpp"

namespace didada {

using namespace didada::literals;

SidetonePort::SidetonePort(std::unique_ptr<Port> inner, SidetoneRenderer& renderer, Now now)
    : inner_(std::move(inner)), renderer_(renderer), now_(now) {}

void SidetonePort::SetKeyingLine(bool keyDown) {
  // The real line is keyed first, so work for the tone cannot delay it; the time stamp is taken
  // afterwards.
  inner_->SetKeyingLine(keyDown);
  // The line is written at every unit; only its changes are keying.
  if (keyDown == down_) return;
  down_ = keyDown;
  renderer_.OnKey({now_(), keyDown});
}

SidetoneWrapResult WrapWithSidetone(std::unique_ptr<Port> port, const SidetoneSettings& settings) {
  SidetoneWrapResult result;
  if (!settings.enabled) {
    result.port = std::move(port);
    return result;
  }
  auto opened = SidetoneOutput::Open(settings);
  if (!opened) {
    result.port = std::move(port);
    result.warning = std::string("Самоконтроль не звучит: "_w) + opened.error().reason;
    return result;
  }
  result.output = std::move(*opened);
  result.port = std::make_unique<SidetonePort>(std::move(port), result.output->renderer());
  return result;
}

}  // namespace didada
