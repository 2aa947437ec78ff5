/*
 * Checks the text form of a port choice: ParsePortSpec reads it, FormatPortSpec writes it back in
 * its shortest form, and PortSpecLabel and PortSpecErrorText tell the operator about it. A value
 * names a line port, a sound source, or a sound source and the line port that keys for it, joined
 * by a plus sign. The tests take accepted values around the full circle, look into the parsed
 * parts, and compare the error texts word for word. Labels and error texts go through U() to be
 * compared with the UTF-8 literals here.
 */
#include "port/port_spec.hpp"

#include <gtest/gtest.h>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;

// Each value as the operator may write it, the shortest form it is written back in, and what
// the operator is shown for it.
struct RoundTrip {
  const char* value;
  const char* formatted;
  const char* label;
};
// Defaults are dropped when written back (key=dtr and in=cts vanish, "audio:" becomes "audio") and
// a bare ptt is spelled out as ptt=rts. A plus sign divides the value only where a line port
// follows it: "audio:3+/dev/parport0" has two parts, while "audio:a+b" and "replay:a+b.txt" keep
// it in the name.
const RoundTrip kRoundTrips[] = {
    {"", "/dev/parport0", "параллельный порт /dev/parport0"},
    {"/dev/parport1", "/dev/parport1", "параллельный порт /dev/parport1"},
    {"/dev/lp-radio", "/dev/lp-radio", "параллельный порт /dev/lp-radio"},
    {"/dev/parport0,paddle", "/dev/parport0,paddle", "параллельный порт /dev/parport0 с манипулятором"},
    {"/dev/parport0,handkey", "/dev/parport0,handkey", "параллельный порт /dev/parport0 с ключом"},
    {"loopback", "loopback", "петля: станция слышит себя (loopback)"},
    {"replay:cq.txt", "replay:cq.txt", "запись сигнала cq.txt"},
    {"replay:a+b.txt", "replay:a+b.txt", "запись сигнала a+b.txt"},
    {"serial:/dev/ttyUSB0", "serial:/dev/ttyUSB0", "COM-порт /dev/ttyUSB0"},
    {"serial:/dev/ttyUSB0,key=dtr,in=cts", "serial:/dev/ttyUSB0", "COM-порт /dev/ttyUSB0"},
    {"serial:/dev/ttyUSB0,ptt,lead=20", "serial:/dev/ttyUSB0,ptt=rts,lead=20", "COM-порт /dev/ttyUSB0"},
    {"winkeyer:/dev/ttyUSB0", "winkeyer:/dev/ttyUSB0", "WinKeyer /dev/ttyUSB0"},
    {"audio+winkeyer:/dev/ttyUSB0", "audio+winkeyer:/dev/ttyUSB0",
     "звуковая карта (вход по умолчанию), ключ: WinKeyer /dev/ttyUSB0"},
    {"audio", "audio", "звуковая карта (вход по умолчанию)"},
    {"audio:", "audio", "звуковая карта (вход по умолчанию)"},
    {"audio:USB", "audio:USB", "звуковая карта: USB"},
    {"audio:a+b", "audio:a+b", "звуковая карта: a+b"},
    {"audio:3+/dev/parport0", "audio:3+/dev/parport0", "звуковая карта: 3, ключ: параллельный порт /dev/parport0"},
    {"audio:USB+serial:/dev/ttyUSB0,key=rts", "audio:USB+serial:/dev/ttyUSB0,key=rts",
     "звуковая карта: USB, ключ: COM-порт /dev/ttyUSB0"},
    {"wav:rec.wav", "wav:rec.wav", "запись: rec.wav"},
    {"wav:a+b.wav+loopback", "wav:a+b.wav+loopback", "запись: a+b.wav, ключ: петля: станция слышит себя (loopback)"},
    {"wav:Прием.wav+replay:x", "wav:Прием.wav+replay:x", "запись: Прием.wav, ключ: запись сигнала x"},
};

TEST(PortSpec, ParsesFormatsAndLabelsEveryKind) {
  for (const RoundTrip& row : kRoundTrips) {
    SCOPED_TRACE(row.value);
    const auto chosen = ParsePortSpec(row.value);
    // The fatal form, because the lines below read the value, which is there only on success.
    ASSERT_TRUE(chosen.ok()) << U(PortSpecErrorText(chosen.error()));
    EXPECT_EQ(FormatPortSpec(*chosen), row.formatted);
    EXPECT_EQ(U(PortSpecLabel(*chosen)), row.label);
    // The written-back form reads back as the same port value.
    const auto again = ParsePortSpec(FormatPortSpec(*chosen));
    ASSERT_TRUE(again.ok());
    // Compares the values and not the texts: an option lost in formatting would show here even if
    // the text looked right.
    EXPECT_EQ(*again, *chosen);
  }
}

TEST(PortSpec, TheSoundPartKeysThroughTheLinePartOrNothing) {
  // The plus sign splits first; the commas after it belong to the serial part and leave the sound
  // device as plain "USB".
  const auto keyed = ParsePortSpec("audio:USB+serial:/dev/ttyUSB0,ptt=rts");
  ASSERT_TRUE(keyed.ok());
  EXPECT_EQ(keyed->sound, (SoundSpec{SoundKind::Input, "USB"}));
  ASSERT_TRUE(keyed->line);
  EXPECT_EQ(keyed->line->kind, LinePortKind::Serial);
  EXPECT_EQ(keyed->line->serial.device, "/dev/ttyUSB0");
  EXPECT_EQ(keyed->line->serial.pttLine, ModemLine::Rts);

  const auto alone = ParsePortSpec("wav:rec.wav");
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone->sound, (SoundSpec{SoundKind::Recording, "rec.wav"}));
  // Sound alone gets no line port by default, so there is nothing to key through.
  EXPECT_FALSE(alone->line);
}

TEST(PortSpec, WhatNamesNoPortSaysWhyAndWhere) {
  struct Case {
    const char* value;
    const char* text;
  };
  // Each text ends with the piece at fault, which may be shorter than the value: "key=foo" out of
  // a serial port's options, or "wav:" out of "wav:+loopback", where the empty file name is found
  // after the split. "loopback2" shows that the name must match whole, not just at its start.
  const Case cases[] = {
      {"parport0",
       "неизвестный порт (/dev/parportN, serial:УСТРОЙСТВО, winkeyer:УСТРОЙСТВО, loopback, replay:ФАЙЛ, "
       "audio[:УСТРОЙСТВО], "
       "wav:ФАЙЛ): parport0"},
      {"loopback2",
       "неизвестный порт (/dev/parportN, serial:УСТРОЙСТВО, winkeyer:УСТРОЙСТВО, loopback, replay:ФАЙЛ, "
       "audio[:УСТРОЙСТВО], wav:ФАЙЛ): loopback2"},
      {"/dev/parport0,bug",
       "после имени параллельного порта можно указать только ,paddle (контакты на выводах 12 "
       "и 13) или ,handkey (ключ на выводе 12): /dev/parport0,bug"},
      {"replay:", "не указан файл: нужно replay:ФАЙЛ: replay:"},
      {"wav:", "не указан файл: нужно wav:ФАЙЛ: wav:"},
      {"wav:+loopback", "не указан файл: нужно wav:ФАЙЛ: wav:"},
      {"serial:", "неверные параметры порта: не указано устройство: нужно serial:/dev/ttyUSB0"},
      {"winkeyer:", "не указано устройство: нужно winkeyer:УСТРОЙСТВО: winkeyer:"},
      {"serial:/dev/x,key=foo", "неверные параметры порта: линия выхода может быть только dtr или rts: key=foo"},
      {"audio+serial:/dev/x,lead=5", "неверные параметры порта: lead и tail действуют только с ptt=: lead=5"},
      {"audio+replay:", "не указан файл: нужно replay:ФАЙЛ: replay:"},
  };
  for (const Case& c : cases) {
    const auto chosen = ParsePortSpec(c.value);
    // Must stop the test here: error() is read next and there is none after a success.
    ASSERT_FALSE(chosen.ok()) << c.value;
    EXPECT_EQ(U(PortSpecErrorText(chosen.error())), c.text) << c.value;
  }
}

}  // namespace
}  // namespace didada
