/*
 * Opens a recording through libsndfile, turns away what falls outside the supported format, and
 * hands out mono float samples. Open does the checking before a WavReader exists, so the
 * constructor and Read take the handle, rate and channel count as already valid. The read position
 * lives in the libsndfile handle, which the object owns until its destructor closes it.
 */
#include "audio/wav_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "port/system_reason.hpp"
#include "text/cp1251.hpp"
#include "text/cp1251_literal.hpp"

namespace didada {
namespace {

using namespace didada::literals;

constexpr std::string_view kNotWav = "это не WAV-файл, который можно прочитать"_w;
constexpr std::string_view kNotRegular = "это не обычный файл (канал, устройство или папка): нужен WAV-файл"_w;
constexpr std::string_view kBadChannels = "нужна запись в один или два канала"_w;
constexpr std::string_view kBadRate = "частота дискретизации должна быть от 8 до 48 кГц"_w;
constexpr std::string_view kBadEncoding = "нужны отсчеты PCM 16 бит или float 32 бита"_w;

struct EncodingRow {
  int subtype;
};
constexpr EncodingRow kEncodings[] = {{SF_FORMAT_PCM_16}, {SF_FORMAT_FLOAT}};

}  // namespace

Result<std::unique_ptr<WavReader>, AudioFileError> WavReader::Open(const std::filesystem::path& file) {
  // Opened without blocking and looked at before the library reads it: a named pipe or a
  // device would otherwise hold the opening until a writer came.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Copied at once, because the calls that build the message may change errno.
    const int errorNumber = errno;
    return AudioFileError{SystemReason(errorNumber, SystemReasonKind::File), SystemErrorDetail("open", errorNumber)};
  }
  struct stat status {};
  // A failing fstat gives the same reason as a file of the wrong kind.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return AudioFileError{std::string(kNotRegular), {}};
  }
  // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* sound = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // closes fd, also on failure
  // With no handle to ask, sf_strerror(nullptr) gives the text of the last failed open.
  if (sound == nullptr) return AudioFileError{std::string(kNotWav), Utf8ToCp1251Dropping(sf_strerror(nullptr))};
  // From here the handle is open but no WavReader owns it yet, so each refusal has to go through
  // fail or the handle leaks.
  const auto fail = [&](std::string_view reason) {
    sf_close(sound);
    return AudioFileError{std::string(reason), {}};
  };
  // One word packs container and encoding: 0x010002 splits into 0x010000 (WAV) and 0x0002 (16-bit
  // PCM).
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) return fail(kNotWav);
  if (info.channels < 1 || info.channels > 2) return fail(kBadChannels);
  if (info.samplerate < kLowestRate || info.samplerate > kHighestRate) return fail(kBadRate);
  if (std::none_of(std::begin(kEncodings), std::end(kEncodings),
                   [&](const EncodingRow& row) { return row.subtype == subtype; })) {
    return fail(kBadEncoding);
  }
  return std::unique_ptr<WavReader>(new WavReader(sound, info.samplerate, info.channels, info.frames));
}

WavReader::WavReader(void* file, int rate, int channels, std::int64_t frames)
    : file_(file), rate_(rate), channels_(channels), frames_(frames) {}

WavReader::~WavReader() { sf_close(static_cast<SNDFILE*>(file_)); }

std::size_t WavReader::Read(std::span<float> out) {
  auto* sound = static_cast<SNDFILE*>(file_);
  if (channels_ == 1) {
    const sf_count_t got = sf_readf_float(sound, out.data(), static_cast<sf_count_t>(out.size()));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  // out.size() counts frames, and a stereo frame takes two floats here. The buffer is a member so
  // that reads of equal size reuse its memory.
  interleaved_.resize(out.size() * static_cast<std::size_t>(channels_));
  const sf_count_t got = sf_readf_float(sound, interleaved_.data(), static_cast<sf_count_t>(out.size()));
  if (got <= 0) return 0;
  const auto frames = static_cast<std::size_t>(got);
  // Halving the sum keeps the mean in the range of the inputs: 0.8 and 0.4 give 0.6. The fixed
  // factor 2 holds because Open lets through one or two channels.
  for (std::size_t i = 0; i < frames; ++i) out[i] = 0.5f * (interleaved_[2 * i] + interleaved_[2 * i + 1]);
  return frames;
}

}  // namespace didada
