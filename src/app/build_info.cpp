/*
 * Assembles one text describing the running program from the compiler, Qt, the loop's timing, the
 * worker's scheduling and the sound inputs. BuildInfoText fills a numbered template, and
 * SoundInputsText supplies its last paragraph. Scheduling and inputs are queried anew on each
 * call, so two calls can give different texts.
 */
#include "app/build_info.hpp"

#include <QtGlobal>

#include "audio/audio_inputs.hpp"
#include "loop/loop_timing.hpp"
#include "loop/real_time.hpp"
#include "text/cp1251.hpp"

namespace didada {

namespace {

QString SoundInputsText() {
  const auto inputs = ListAudioInputs();
  // A failed listing still yields a line, its reason converted from CP1251; a successful but empty
  // one leaves just the heading.
  if (!inputs) {
    return QStringLiteral("Sound inputs: none (%1).").arg(QString::fromStdString(Cp1251ToUtf8(inputs.error().reason)));
  }
  QString text = QStringLiteral("Sound inputs (--port audio:NAME):");
  for (const AudioInputChoice& input : *inputs) {
    text += QStringLiteral("\n  ") + QString::fromStdString(input.name);
    if (!input.description.empty()) text += QStringLiteral(" — ") + QString::fromStdString(input.description);
    if (input.isDefault) text += QStringLiteral(" (default)");
  }
  return text;
}

}  // namespace

QString BuildInfoText() {
#if defined(__clang__)
  // Clang defines __GNUC__ too, so it has to be tested before GCC.
  const QString compiler =
      QStringLiteral("clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
  const QString compiler = QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
  const QString compiler = QStringLiteral("MSVC %1").arg(_MSC_VER);
#else
  const QString compiler = QStringLiteral("unknown compiler");
#endif
  // Found out now in a thread of its own, as the worker would ask when the station starts.
  const QString scheduling = QString::fromStdString(SchedulingLine(ProbeWorkerScheduling()));
  const long long tickNs = LoopTiming::kDefaultTickNs;
  // Each arg call fills the lowest numbers still open, so the chain follows the numbers, not the
  // text: %10 stands before %8 but is filled last. Its value is 125,000 ns cut down to whole
  // ticks: a tick of 50,000 ns would give 2 * 50,000 / 1000 = 100 µs.
  return QStringLiteral(
             "didada %1 — a Morse-code station for radio amateurs.\n\n"
             "Built with Qt %2 (running on Qt %3), %4, C++ standard %5.\n\n"
             "Station loop: one pass every %6 µs (%7 passes per second); the worker sleeps to the next "
             "pass that has something to do and is woken by the port's input; a parallel port is "
             "polled every received unit / 40, at least every pass, every %10 µs until a unit is "
             "received.\n"
             "Worker thread: %8.\n\n%9")
      .arg(QStringLiteral(DIDADA_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()), compiler)
      .arg(static_cast<long long>(__cplusplus))
      .arg(tickNs / 1000)
      .arg(1'000'000'000LL / tickNs)
      .arg(scheduling, SoundInputsText())
      .arg(125'000 / tickNs * tickNs / 1000);
}

}  // namespace didada
