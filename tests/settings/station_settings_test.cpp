/*
 * Checks the texts held by StationSettings: what each field starts with, how fields and
 * function-key numbers map to each other, which edits are taken, and what the callbacks report.
 * Every test builds its own object, so no text carries over from one to the next. Edits go in
 * through setFieldText, whose FieldEditResult tells how the text was taken, and fieldText shows
 * what the field then holds. Only the multiplier filters its input here, so after an edit its
 * stored text can differ from the one given.
 */
#include "settings/station_settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using testing::W;

// The multiplier starts with a text its own digits-only rule refuses, so this start value is put
// in place without going through that rule. The plain numbers run on across fields: "1" and "2"
// here, then "3" to "12" in the key texts.
TEST(StationSettings, StartsWithTheDialogsInitialTexts) {
  const StationSettings settings;
  EXPECT_EQ(settings.fieldText(SettingsField::CallSign), "1");
  EXPECT_EQ(settings.fieldText(SettingsField::GeneralCall), "2");
  EXPECT_EQ(settings.fieldText(SettingsField::TimeZone), W("ЧасПояс"));
  EXPECT_EQ(settings.fieldText(SettingsField::IntermediateFrequency), W("ПЧ"));
  EXPECT_EQ(settings.fieldText(SettingsField::OscillatorMultiplier), W("Гетеродин-множитель"));
  for (int n = 3; n <= 12; ++n) {
    EXPECT_EQ(settings.fieldText(KeyCaptionField(n)), "F" + std::to_string(n));
    EXPECT_EQ(settings.fieldText(KeyTextField(n)), std::to_string(n));
  }
}

// Keys 3 to 12 have fields; 2 and 13 are the nearest numbers outside and must throw. FunctionKeyOf
// goes the other way and answers 0 for a field that belongs to no key, so 0 must not be read as a
// key number.
TEST(StationSettings, FieldsNamesAndFunctionKeysMatch) {
  EXPECT_EQ(KeyCaptionField(3), SettingsField::KeyCaption3);
  EXPECT_EQ(KeyCaptionField(12), SettingsField::KeyCaption12);
  EXPECT_EQ(KeyTextField(3), SettingsField::KeyText3);
  EXPECT_EQ(KeyTextField(12), SettingsField::KeyText12);
  EXPECT_THROW(KeyCaptionField(2), std::out_of_range);
  EXPECT_THROW(KeyTextField(13), std::out_of_range);
  EXPECT_EQ(SettingsFieldName(SettingsField::CallSign), "CallSign");
  EXPECT_EQ(SettingsFieldName(SettingsField::OscillatorMultiplier), "OscillatorMultiplier");
  EXPECT_EQ(SettingsFieldName(KeyCaptionField(7)), "KeyCaption7");
  EXPECT_EQ(SettingsFieldName(KeyTextField(12)), "KeyText12");
  EXPECT_EQ(FunctionKeyOf(SettingsField::KeyText10), 10);
  EXPECT_EQ(FunctionKeyOf(SettingsField::GeneralCall), 0);
}

TEST(StationSettings, OrdinaryFieldsKeepAnyTextAsGiven) {
  StationSettings settings;
  // Byte 0x98 has no character in Windows-1251 and 0x01 is a control code, so a filter or a
  // conversion on the way in or out would show up as a changed text.
  const std::string odd = W("R3A; x=y ") + std::string("\x98\xFF\x01", 3);
  for (SettingsField field : {SettingsField::CallSign, SettingsField::TimeZone, SettingsField::IntermediateFrequency,
                              KeyCaptionField(5), KeyTextField(12)}) {
    EXPECT_EQ(settings.setFieldText(field, odd), FieldEditResult::Accepted);
    EXPECT_EQ(settings.fieldText(field), odd);
    // An empty text stays empty in these fields, whereas the multiplier turns it into "0".
    EXPECT_EQ(settings.setFieldText(field, ""), FieldEditResult::Accepted);
    EXPECT_EQ(settings.fieldText(field), "");
  }
}

// One edit after another on the same field: the text given, what the field then holds and
// how the edit was taken.
struct MultiplierStep {
  std::string text;
  std::string result;
  FieldEditResult how;
};

// The steps share one object, so their order matters: a refused text brings back the last accepted
// one. After "5", both "5x" and "-12" leave "5". Clearing the field stores "0" and also replaces
// the fallback, which is why the next "x" gives "0" and not the earlier "12". "0070" keeps its
// zeros because the field holds text, not a number.
TEST(StationSettings, MultiplierTakesDigitsOnlyAndIsNeverEmpty) {
  StationSettings settings;
  const std::vector<MultiplierStep> steps = {
      {W("Гетеродин-множитель"), "0", FieldEditResult::Reverted},  // last accepted at creation is "0"
      {"5x", "0", FieldEditResult::Reverted},
      {"5", "5", FieldEditResult::Accepted},
      {"5x", "5", FieldEditResult::Reverted},
      {"-12", "5", FieldEditResult::Reverted},
      {"12", "12", FieldEditResult::Accepted},
      {"1.5", "12", FieldEditResult::Reverted},
      {" 7", "12", FieldEditResult::Reverted},
      {"+7", "12", FieldEditResult::Reverted},
      {"", "0", FieldEditResult::Zeroed},
      {"x", "0", FieldEditResult::Reverted},
      {"0070", "0070", FieldEditResult::Accepted},
      {"0070", "0070", FieldEditResult::Accepted},
  };
  for (const MultiplierStep& step : steps) {
    // All steps fail on the same two lines, so the trace tells which text was being tried.
    SCOPED_TRACE("text \"" + step.text + "\"");
    EXPECT_EQ(settings.setFieldText(SettingsField::OscillatorMultiplier, step.text), step.how);
    EXPECT_EQ(settings.fieldText(SettingsField::OscillatorMultiplier), step.result);
  }
}

TEST(StationSettings, ReportsEveryChangeAndRelaysCaptions) {
  StationSettings settings;
  std::vector<std::pair<SettingsField, std::string>> changes;
  std::vector<std::pair<int, std::string>> captions;
  // The text is copied into the list, so the later comparison does not depend on how long the
  // reference passed in stays valid.
  settings.onFieldChanged = [&](SettingsField field, const std::string& text) { changes.emplace_back(field, text); };
  settings.onCaptionChanged = [&](int n, const std::string& text) { captions.emplace_back(n, text); };

  settings.setFieldText(KeyCaptionField(7), "CQ");
  settings.setFieldText(KeyCaptionField(7), "CQ");  // the same text still counts
  settings.setFieldText(KeyTextField(7), "TEST");
  settings.setFieldText(SettingsField::CallSign, "R3A");
  // Refused, and nothing was accepted before it, so the field falls back to "0". The callback gets
  // that stored "0", not the typed "4a".
  settings.setFieldText(SettingsField::OscillatorMultiplier, "4a");
  settings.setFieldText(KeyCaptionField(12), "");
  settings.setFieldText(KeyCaptionField(3), W("Вызов"));

  EXPECT_THAT(changes,
              ElementsAre(Pair(SettingsField::KeyCaption7, "CQ"), Pair(SettingsField::KeyCaption7, "CQ"),
                          Pair(SettingsField::KeyText7, "TEST"), Pair(SettingsField::CallSign, "R3A"),
                          Pair(SettingsField::OscillatorMultiplier, "0"), Pair(SettingsField::KeyCaption12, ""),
                          Pair(SettingsField::KeyCaption3, W("Вызов"))));
  // Of the seven edits only the four on captions arrive here, with the key number in place of the
  // field. The empty caption of key 12 is passed on too.
  EXPECT_THAT(captions, ElementsAre(Pair(7, "CQ"), Pair(7, "CQ"), Pair(12, ""), Pair(3, W("Вызов"))));
}

}  // namespace
}  // namespace didada
