/*
 * Reads and writes the station's remembered choices through one QSettings object and turns the raw
 * stored values into typed settings. Getters look their keys up anew, so no parsed copy is kept
 * here; a number outside its range gives way to a default instead of an error. Setters store, sync
 * and report whether the file took the values. StartupRig and StartupPort rank the sources for one
 * run: the command line first, then the stored value, and for the port also the first parallel one
 * listed.
 */
#include "app/preferences.hpp"

#include "audio/pitch_search.hpp"

namespace didada {
namespace {

// These strings are the names in the settings file: with one changed, a value stored under the old
// name is no longer found and its default comes back.
const QString kPortKey = QStringLiteral("port/value");
const QString kRigAddressKey = QStringLiteral("rig/address");
const QString kStartRigctldKey = QStringLiteral("rig/startRigctld");
const QString kRigModelKey = QStringLiteral("rig/model");
const QString kRigDeviceKey = QStringLiteral("rig/device");
const QString kRigBaudKey = QStringLiteral("rig/baud");
const QString kAudioPitchKey = QStringLiteral("audio/pitch");
const QString kAudioRegenerateKey = QStringLiteral("audio/regenerate");
const QString kNetKeyerKey = QStringLiteral("netKeyer/address");
const QString kNetKeyerAllowedKey = QStringLiteral("netKeyer/allowed");
constexpr const char* kDefaultNetKeyer = "127.0.0.1:6789";
const QString kAudioReceiverKey = QStringLiteral("audio/receiver");
const QString kAudioSquelchKey = QStringLiteral("audio/squelch");
const QString kAudioHardKey = QStringLiteral("audio/hard");
const QString kMuteWhileKeyingKey = QStringLiteral("audio/muteWhileKeying");
const QString kMuteTailKey = QStringLiteral("audio/muteTailMs");
// The longest accepted tail, itself included: 2000 is taken, 2001 falls back to the default in
// keyingMute().
constexpr int kLongestMuteTailMs = 2000;

}  // namespace

Preferences::Preferences()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("didada"), QStringLiteral("didada")) {}

Preferences::Preferences(const QString& file) : settings_(file, QSettings::IniFormat) {}

std::optional<std::string> Preferences::port() const {
  const QString value = settings_.value(kPortKey).toString();
  // An absent key and an empty stored string both count as no choice, so StartupPort goes on to
  // look for a parallel port.
  if (value.isEmpty()) return std::nullopt;
  return value.toStdString();
}

bool Preferences::setPort(const std::string& value) {
  settings_.setValue(kPortKey, QString::fromStdString(value));
  // setValue() changes the value in memory; sync() does the writing, so the status has to be read
  // after it to tell of a failed write.
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

std::string Preferences::rigAddressText() const {
  // Trimmed, so an address of nothing but blanks reads as no rig rather than as an address that
  // fails to parse.
  return settings_.value(kRigAddressKey).toString().trimmed().toStdString();
}

bool Preferences::setRigAddressText(const std::string& value) {
  settings_.setValue(kRigAddressKey, QString::fromStdString(value));
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

// Three outcomes: an empty text is a success holding nullopt, a good address a success holding it,
// and a bad one the parser's error. Callers must tell the first from the last.
Result<std::optional<RigAddress>, RigError> Preferences::rigAddress() const {
  const std::string text = rigAddressText();
  if (text.empty()) return std::optional<RigAddress>();
  RigAddressResult parsed = ParseRigAddressUtf8(text);
  if (!parsed) return std::move(parsed).error();
  return std::optional<RigAddress>(*parsed);
}

std::optional<RigctldOptions> Preferences::rigctld() const {
  if (!startsRigctld()) return std::nullopt;
  return rigctldSettings();
}

RigctldOptions Preferences::rigctldSettings() const {
  RigctldOptions options;
  // The freshly built options supply the fallback for an absent key. The port is not filled in
  // here: Station::StartRig takes it from the rig address.
  options.model = settings_.value(kRigModelKey, options.model).toInt();
  options.device = settings_.value(kRigDeviceKey).toString().toStdString();
  options.baud = settings_.value(kRigBaudKey, options.baud).toInt();
  return options;
}

bool Preferences::startsRigctld() const { return settings_.value(kStartRigctldKey, false).toBool(); }

bool Preferences::setRigctld(const RigctldOptions& options, bool start) {
  settings_.setValue(kStartRigctldKey, start);
  settings_.setValue(kRigModelKey, options.model);
  settings_.setValue(kRigDeviceKey, QString::fromStdString(options.device));
  settings_.setValue(kRigBaudKey, options.baud);
  // One sync for the four values, so a single status answers for them all.
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

SidetoneSettings Preferences::sidetone() const {
  SidetoneSettings sidetone;
  sidetone.enabled = settings_.value(QStringLiteral("sidetone/enabled"), sidetone.enabled).toBool();
  bool ok = false;
  const double pitch = settings_.value(QStringLiteral("sidetone/pitch"), sidetone.pitchHz).toDouble(&ok);
  if (ok && pitch >= 200 && pitch <= 2000) sidetone.pitchHz = pitch;
  const double level = settings_.value(QStringLiteral("sidetone/level"), sidetone.level).toDouble(&ok);
  if (ok && level >= 0 && level <= 1) sidetone.level = level;
  sidetone.device = settings_.value(QStringLiteral("sidetone/device")).toString().toStdString();
  const double latency = settings_.value(QStringLiteral("sidetone/latencyMs"), sidetone.latencyMs).toDouble(&ok);
  if (ok && latency >= SidetoneSettings::kMinLatencyMs && latency <= SidetoneSettings::kMaxLatencyMs) {
    sidetone.latencyMs = latency;
  }
  return sidetone;
}

double Preferences::audioPitch() const {
  bool ok = false;
  const double pitch = settings_.value(kAudioPitchKey, 0).toDouble(&ok);
  // Text that is no number, or a pitch outside the search range, becomes 0, the same answer as for
  // an absent key: the pitch is searched for.
  return ok && pitch >= PitchSearch::kLowestPitchHz && pitch <= PitchSearch::kHighestPitchHz ? pitch : 0;
}

bool Preferences::audioRegenerate() const { return settings_.value(kAudioRegenerateKey, false).toBool(); }

SoundDecode Preferences::soundDecode() const {
  // The bytes stay in a local because the string_view handed to ParseSquelch points into them.
  const QByteArray squelch = settings_.value(kAudioSquelchKey, QStringLiteral("auto")).toString().trimmed().toUtf8();
  SoundDecode decode = ParseSquelch(std::string_view(squelch.constData(), static_cast<std::size_t>(squelch.size())))
                           .value_or(SoundDecode{});
  // Both stored flags are the opposite of the fields they fill: with neither key set, lookback and
  // soft come out true. They are set after the squelch is parsed, since that step replaces the
  // whole struct.
  decode.lookback = !settings_.value(kAudioReceiverKey, false).toBool();
  decode.soft = !settings_.value(kAudioHardKey, false).toBool();
  return decode;
}

bool Preferences::keyedLineLookback() const {
  return settings_.value(QStringLiteral("receive/lookback"), false).toBool();
}

bool Preferences::qCodesInRussian() const {
  return settings_.value(QStringLiteral("log/qCodesInRussian"), false).toBool();
}

bool Preferences::setQCodesInRussian(bool on) {
  settings_.setValue(QStringLiteral("log/qCodesInRussian"), on);
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

bool Preferences::cutNumbers() const { return settings_.value(QStringLiteral("log/cutNumbers"), false).toBool(); }

bool Preferences::setCutNumbers(bool on) {
  settings_.setValue(QStringLiteral("log/cutNumbers"), on);
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

KeyerPreferences Preferences::keyer() const {
  KeyerPreferences keyer;
  // Reads one number, giving the fallback for text or for a value outside low..high, both ends
  // included. A keyer/weight of 5 therefore yields the default, while 4.5 is kept.
  const auto number = [this](const char* key, double fallback, double low, double high) {
    bool ok = false;
    const double value = settings_.value(QString::fromLatin1(key), fallback).toDouble(&ok);
    return ok && value >= low && value <= high ? value : fallback;
  };
  const QString mode = settings_.value(QStringLiteral("keyer/mode")).toString().trimmed();
  // An absent mode keeps the default silently. An unknown one keeps it too but leaves a reason in
  // error, which Station prints while it carries on.
  if (!mode.isEmpty()) {
    if (const std::optional<PaddleMode> parsed = ParsePaddleMode(mode.toStdString())) {
      keyer.paddle.mode = *parsed;
    } else {
      keyer.error = "keyer/mode: '" + mode.toStdString() + "' is none of iambic-a, iambic-b, ultimatic, bug, straight";
    }
  }
  keyer.paddle.swap = settings_.value(QStringLiteral("keyer/swap"), false).toBool();
  // The cast drops the fraction after the range check: 62.7 becomes 62.
  keyer.paddle.switchpointPercent = static_cast<int>(number("keyer/switchpoint", 50, 0, 100));
  keyer.debounceMs = number("keyer/debounceMs", keyer.debounceMs, 0, 50);
  keyer.weight = number("keyer/weight", keyer.weight, 2.5, 4.5);
  keyer.overallWpm = number("keyer/farnsworthWpm", 0, 0, 100);
  keyer.speedStepsInWpm = settings_.value(QStringLiteral("keyer/speedStepsInWpm"), false).toBool();
  keyer.keyboardPaddle = settings_.value(QStringLiteral("keyer/keyboardPaddle"), false).toBool();
  return keyer;
}

KeyingMute Preferences::keyingMute() const {
  KeyingMute mute;
  mute.enabled = settings_.value(kMuteWhileKeyingKey, true).toBool();
  bool number = false;
  // An absent key makes toInt() report failure, so the tail already in mute stands without a
  // separate test.
  const int tailMs = settings_.value(kMuteTailKey).toInt(&number);
  // Anything but a number in range keeps the default.
  if (number && tailMs >= 0 && tailMs <= kLongestMuteTailMs) mute.tailNs = std::int64_t{tailMs} * 1'000'000;
  return mute;
}

bool Preferences::setAudioPitch(double hz) {
  settings_.setValue(kAudioPitchKey, hz);
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

Result<std::optional<RigAddress>, RigError> StartupRig(const std::optional<RigAddress>& commandLineRig,
                                                       const Preferences& preferences) {
  // Returned before the preference is read, so a stored address that does not parse raises no
  // error when the command line names a rig.
  if (commandLineRig) return commandLineRig;
  return preferences.rigAddress();
}

std::optional<PortSpec> StartupPort(const std::optional<PortSpec>& commandLinePort, const Preferences& preferences,
                                    const std::vector<PortChoice>& ports) {
  if (commandLinePort) return commandLinePort;
  if (const std::optional<std::string> remembered = preferences.port()) {
    auto parsed = ParsePortSpec(*remembered);
    // An unreadable remembered port ends the search here instead of falling through to the
    // parallel ports, so the station does not silently take a port other than the one chosen.
    if (!parsed) return std::nullopt;
    return *parsed;
  }
  // The order of `ports` decides: the first parallel entry wins and the other kinds are passed
  // over.
  for (const PortChoice& port : ports) {
    if (port.kind == PortChoice::Kind::Parallel) {
      return LinePortOnly(LinePortKind::Parallel, port.device);
    }
  }
  return std::nullopt;
}

std::string Preferences::netKeyer() const {
  const QString value = settings_.value(kNetKeyerKey).toString().trimmed();
  // Only an empty value takes the default; "off" is passed on as text for the address parser to
  // recognise.
  return value.isEmpty() ? std::string(kDefaultNetKeyer) : value.toStdString();
}

std::string Preferences::netKeyerAllowed() const {
  // QSettings reads an unquoted "a, b" as a list.
  const QVariant value = settings_.value(kNetKeyerAllowedKey);
  // A single stored name becomes a list of one and comes back unchanged, a stored "a, b" comes
  // back as "a,b", and an absent key as an empty string.
  return value.toStringList().join(QLatin1Char(',')).toStdString();
}

}  // namespace didada
