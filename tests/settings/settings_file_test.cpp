/*
 * Checks how station settings are written as one Windows-1251 line of name=value; entries and read
 * back. Reading goes by position: a name is skipped, except that a function key's name is its
 * caption, and it stops at the first missing "=" or ";". Tests of the line parse bytes into fresh
 * settings and compare them with the defaults plus listed changes, so a field altered by mistake
 * shows up too. The SettingsFileTest cases do the same through real files and add failing saves.
 */
#include "settings/settings_file.hpp"

#include <array>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FileSizeLimit;
using ::testing::HasSubstr;
using ::testing::Pair;
using testing::ReadBytes;
using testing::TempFolder;
using testing::W;
using testing::WriteBytes;

// The order is what the parser relies on: two calls, key 3, time zone, intermediate frequency,
// multiplier, then keys 4 to 12. The multiplier's default is a word, not digits, so loading this
// line changes it to "0"; that is why many expectations below list that change.
constexpr const char* kDefaultLine =
    "МойПозывной=1;ОбщийВызов=2;F3=3;ЧасовойПояс=ЧасПояс;ПромежуточнаяЧастота(+-)=ПЧ;"
    "ГетеродинМножитель=Гетеродин-множитель;F4=4;F5=5;F6=6;F7=7;F8=8;F9=9;F10=10;F11=11;F12=12;";

using Fields = std::array<std::string, kSettingsFieldCount>;

// Collects the fields in enum order, so whole settings can be compared in one check.
Fields AllFields(const StationSettings& settings) {
  Fields fields;
  for (int i = 0; i < kSettingsFieldCount; ++i) fields[i] = settings.fieldText(static_cast<SettingsField>(i));
  return fields;
}

// The fields of fresh settings with the given ones changed.
Fields DefaultsWith(const std::map<SettingsField, std::string>& changed) {
  Fields fields = AllFields(StationSettings());
  for (const auto& [field, text] : changed) fields[static_cast<int>(field)] = text;
  return fields;
}

// Fresh settings loaded from file bytes, recording caption changes. Tests write the bytes in
// UTF-8; lines the writer made are Windows-1251 already.
struct Loaded {
  // Converts to Windows-1251 first. The extra int of the other constructor only tells the two
  // apart, as both take a string view.
  explicit Loaded(std::string_view utf8Bytes) : Loaded(W(utf8Bytes), 0) {}
  static Loaded FromFileBytes(std::string_view bytes) { return Loaded(bytes, 0); }

  // The callback is set before parsing so that no caption is missed. It captures this object's
  // address, so a Loaded must not be copied or moved; FromFileBytes builds its result in place.
  Loaded(std::string_view bytes, int) {
    settings.onCaptionChanged = [this](int n, const std::string& text) { captions.emplace_back(n, text); };
    ParseSettingsText(bytes, settings);
  }
  StationSettings settings;
  std::vector<std::pair<int, std::string>> captions;
};

TEST(SettingsLine, DefaultLineIsByteExact) { EXPECT_EQ(MakeSettingsLine(StationSettings()), W(kDefaultLine) + "\r\n"); }

TEST(SettingsLine, ParseTakesValuesByPositionAndRelaysCaptions) {
  const Loaded loaded(
      "МойПозывной=RA3AAA;ОбщийВызов=CQ CQ;Вызов=DE RA3AAA;ЧасовойПояс=-3;ПромежуточнаяЧастота(+-)=-0.5;"
      "ГетеродинМножитель=20;F4=4;F5=5;F6=6;F7=7;F8=8;F9=9;F10=10;F11=11;Конец=73;\r\n");
  EXPECT_EQ(AllFields(loaded.settings), DefaultsWith({{SettingsField::CallSign, "RA3AAA"},
                                                      {SettingsField::GeneralCall, "CQ CQ"},
                                                      {SettingsField::KeyCaption3, W("Вызов")},
                                                      {SettingsField::KeyText3, "DE RA3AAA"},
                                                      {SettingsField::TimeZone, "-3"},
                                                      {SettingsField::IntermediateFrequency, "-0.5"},
                                                      {SettingsField::OscillatorMultiplier, "20"},
                                                      {SettingsField::KeyCaption12, W("Конец")},
                                                      {SettingsField::KeyText12, "73"}}));
  // Keys 3 to 12 make ten captions. They are relayed even when the text equals the default, as
  // "F4" does below.
  ASSERT_EQ(loaded.captions.size(), 10u);
  EXPECT_EQ(loaded.captions.front(), std::make_pair(3, W("Вызов")));
  EXPECT_EQ(loaded.captions[1], std::make_pair(4, std::string("F4")));
  EXPECT_EQ(loaded.captions.back(), std::make_pair(12, W("Конец")));
}

TEST(SettingsLine, EmptyValueIsSet) {
  // Adding the size of the first entry to the pointer skips it, so the default line continues
  // right after the empty one.
  const Loaded loaded(std::string("МойПозывной=;") + (kDefaultLine + std::string("МойПозывной=1;").size()));
  EXPECT_EQ(AllFields(loaded.settings),
            DefaultsWith({{SettingsField::CallSign, ""}, {SettingsField::OscillatorMultiplier, "0"}}));
}

TEST(SettingsLine, FileEndingAfterTheSixthEntryLeavesTheRest) {
  // Position decides the meaning: the third entry is key 3, so its name K3 becomes a caption,
  // while the names A, B, D, E and G are dropped. Keys 4 to 12 keep their defaults.
  const Loaded loaded("A=a;B=b;K3=c;D=d;E=e;G=77;\r\n");
  EXPECT_EQ(AllFields(loaded.settings), DefaultsWith({{SettingsField::CallSign, "a"},
                                                      {SettingsField::GeneralCall, "b"},
                                                      {SettingsField::KeyCaption3, "K3"},
                                                      {SettingsField::KeyText3, "c"},
                                                      {SettingsField::TimeZone, "d"},
                                                      {SettingsField::IntermediateFrequency, "e"},
                                                      {SettingsField::OscillatorMultiplier, "77"}}));
  EXPECT_THAT(loaded.captions, ElementsAre(Pair(3, "K3")));
}

TEST(SettingsLine, StopsAtTheFirstMissingSeparator) {
  // The last entry becomes "X12=99" with no ";". Its "=" is found, so the caption is set; the end
  // of its text is not, so the text stays "12".
  const std::string noFinalSemicolon =
      std::string(kDefaultLine).replace(std::string(kDefaultLine).rfind("F12=12;"), 7, "X12=99");
  EXPECT_EQ(AllFields(Loaded(noFinalSemicolon + "\r\n").settings),
            DefaultsWith({{KeyCaptionField(12), "X12"}, {SettingsField::OscillatorMultiplier, "0"}}));
  EXPECT_EQ(AllFields(Loaded("R3A").settings), DefaultsWith({}));
  EXPECT_EQ(AllFields(Loaded("").settings), DefaultsWith({}));
  EXPECT_EQ(AllFields(Loaded("K=R3A").settings), DefaultsWith({}));
  // The first entry is complete and counts; the lone K after it has no "=" and ends the reading.
  EXPECT_EQ(AllFields(Loaded("K=R3A;K").settings), DefaultsWith({{SettingsField::CallSign, "R3A"}}));
}

TEST(SettingsLine, LineBreaksAreNormalisedBeforeParsing) {
  const Fields crLf = AllFields(Loaded(std::string(kDefaultLine) + "\r\n").settings);
  EXPECT_EQ(AllFields(Loaded(std::string(kDefaultLine) + "\n").settings), crLf);
  EXPECT_EQ(AllFields(Loaded(kDefaultLine).settings), crLf);
  // A lone CR inside a value becomes CR LF; a lone LF stays as it is.
  EXPECT_EQ(Loaded("K=a\rb;K=c\nd;").settings.fieldText(SettingsField::CallSign), "a\r\nb");
  EXPECT_EQ(Loaded("K=a\rb;K=c\nd;").settings.fieldText(SettingsField::GeneralCall), "c\nd");
  // Whatever follows the thirtieth field is ignored, a second line included.
  EXPECT_EQ(AllFields(Loaded(std::string(kDefaultLine) + "\r\nA=b;C=d;\r\n").settings), crLf);
}

TEST(SettingsLine, OtherKeyNamesLoadLikeTheFixedOnes) {
  const Fields expected = AllFields(Loaded("МойПозывной=R3A;ОбщийВызов=CQ;F3=3;ЧасовойПояс=1;"
                                           "ПромежуточнаяЧастота(+-)=2;ГетеродинМножитель=3;F4=4;F5=5;F6=6;F7=7;"
                                           "F8=8;F9=9;F10=10;F11=11;F12=12;\r\n")
                                        .settings);
  // A name runs to the next "=", whatever it holds: after "a=R3A;" the second name is ";b", and
  // the fifth is two spaces. Only the function keys keep their real names here, because those are
  // stored as captions.
  EXPECT_EQ(
      AllFields(
          Loaded("a=R3A;;b=CQ;F3=3;(+-)=1;  =2;ГМ=3;F4=4;F5=5;F6=6;F7=7;F8=8;F9=9;F10=10;F11=11;F12=12;\r\n").settings),
      expected);
}

TEST(SettingsLine, MultiplierFromTheFileFollowsTheDigitsOnlyRule) {
  EXPECT_EQ(Loaded(kDefaultLine).settings.fieldText(SettingsField::OscillatorMultiplier), "0");
  for (const char* bad : {"12.5", "-12", "", " 3", "5x"}) {
    SCOPED_TRACE(bad);
    // The multiplier is the sixth entry, so five fillers come before the value under test.
    const Loaded loaded(std::string("a=1;b=2;F3=3;c=4;d=5;e=") + bad + ";");
    EXPECT_EQ(loaded.settings.fieldText(SettingsField::OscillatorMultiplier), "0");
  }
}

// What the next start reads back after a save, for values the file cannot hold as they are.
TEST(SettingsLine, SeparatorsInsideValuesComeBackCutAsTheFileIsRead) {
  StationSettings saved;
  // The line holds "A=B=5;". The caption ends at the first "=", so it is "A", and the text runs on
  // to the ";", giving "B=5". The entry still ends where it should, so key 6 and those after it
  // are unharmed.
  saved.setFieldText(KeyCaptionField(5), "A=B");
  const Loaded captionWithEquals = Loaded::FromFileBytes(MakeSettingsLine(saved));
  EXPECT_EQ(captionWithEquals.settings.fieldText(KeyCaptionField(5)), "A");
  EXPECT_EQ(captionWithEquals.settings.fieldText(KeyTextField(5)), "B=5");
  EXPECT_EQ(captionWithEquals.settings.fieldText(KeyCaptionField(6)), "F6");
  EXPECT_EQ(captionWithEquals.settings.fieldText(KeyTextField(12)), "12");

  StationSettings callSign;
  // The value ends at its first ";", and the rest, "QRP;", joins the next entry's name, which is
  // dropped. So the general call still comes back as "2".
  callSign.setFieldText(SettingsField::CallSign, "R3A;QRP");
  EXPECT_EQ(AllFields(Loaded::FromFileBytes(MakeSettingsLine(callSign)).settings),
            DefaultsWith({{SettingsField::CallSign, "R3A"}, {SettingsField::OscillatorMultiplier, "0"}}));

  StationSettings text;
  // The line holds "F5=CQ;DE;F6=6;". The text is cut to "CQ" and the rest sticks to the next name;
  // as that is a key's caption, it is kept as "DE;F6". Key 7 is in step again.
  text.setFieldText(KeyTextField(5), "CQ;DE");
  const Loaded textWithSemicolon = Loaded::FromFileBytes(MakeSettingsLine(text));
  EXPECT_EQ(textWithSemicolon.settings.fieldText(KeyTextField(5)), "CQ");
  EXPECT_EQ(textWithSemicolon.settings.fieldText(KeyCaptionField(6)), "DE;F6");
  EXPECT_EQ(textWithSemicolon.settings.fieldText(KeyTextField(6)), "6");
  EXPECT_EQ(textWithSemicolon.settings.fieldText(KeyCaptionField(7)), "F7");

  // "=" in a text and ";" in a caption are safe: each search passes over the other sign.
  StationSettings safe;
  safe.setFieldText(KeyTextField(4), "A=B");
  safe.setFieldText(KeyCaptionField(4), "C;D");
  EXPECT_EQ(AllFields(Loaded::FromFileBytes(MakeSettingsLine(safe)).settings),
            DefaultsWith(
                {{KeyTextField(4), "A=B"}, {KeyCaptionField(4), "C;D"}, {SettingsField::OscillatorMultiplier, "0"}}));
}

class SettingsFileTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // The "data" folder is not made here, so a first save has to create it. This member uses dir and
  // must be declared after it.
  fs::path file = dir / "data" / "settings.txt";
};

TEST_F(SettingsFileTest, MissingFileOrFolderChangesNothing) {
  StationSettings settings;
  int changes = 0;
  settings.onFieldChanged = [&](SettingsField, const std::string&) { ++changes; };
  SettingsFile::load(file, settings);
  // Makes a folder at the very path of the settings file, so the second load finds something there
  // that it cannot read as a file.
  fs::create_directories(file);
  SettingsFile::load(file, settings);
  // The count covers both loads; even setting a field to its old value through the callback would
  // be noticed.
  EXPECT_EQ(changes, 0);
}

TEST_F(SettingsFileTest, SaveCreatesTheFolderAndLoadSaveLoadIsStable) {
  {
    StationSettings unchanged;
    const FileResult<void> saved = SettingsFile::save(file, unchanged);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  EXPECT_EQ(ReadBytes(file), W(kDefaultLine) + "\r\n");

  // The first run turns the default multiplier into "0"; from then on nothing changes.
  StationSettings first;
  SettingsFile::load(file, first);
  {
    const FileResult<void> saved = SettingsFile::save(file, first);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  const std::string once = ReadBytes(file);
  // The expected file is the default line with only the multiplier's word replaced by "0".
  EXPECT_EQ(once, W(std::string(kDefaultLine)
                        .replace(std::string(kDefaultLine).find("Гетеродин-множитель"),
                                 std::string("Гетеродин-множитель").size(), "0")) +
                      "\r\n");
  StationSettings second;
  SettingsFile::load(file, second);
  {
    const FileResult<void> saved = SettingsFile::save(file, second);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  // The second round starts from a file that already holds "0", so its output must match byte for
  // byte.
  EXPECT_EQ(ReadBytes(file), once);
}

TEST_F(SettingsFileTest, EveryByteOfAValueSurvivesSaveAndLoad) {
  StationSettings saved;
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    // The two separators would cut a value, and line breaks may be rewritten on loading, so these
    // four bytes are left out. Byte 0 stays in, so a value handled as a C string would be cut
    // short.
    if (b != '\r' && b != '\n' && b != '=' && b != ';') bytes.push_back(static_cast<char>(b));
  }
  for (int i = 0; i < kSettingsFieldCount; ++i) {
    if (static_cast<SettingsField>(i) != SettingsField::OscillatorMultiplier) {
      // Each field starts one byte further on, so no two texts are equal and fields swapped on the
      // way would be noticed.
      saved.setFieldText(static_cast<SettingsField>(i), bytes.substr(static_cast<std::size_t>(i)));
    }
  }
  // This field takes digits only, so the byte string would come back as "0" and the comparison
  // would fail.
  saved.setFieldText(SettingsField::OscillatorMultiplier, "1234567890");
  const FileResult<void> written = SettingsFile::save(file, saved);
  ASSERT_TRUE(written) << written.error().message;
  StationSettings loaded;
  SettingsFile::load(file, loaded);
  EXPECT_EQ(AllFields(loaded), AllFields(saved));
}

TEST_F(SettingsFileTest, SaveFailuresAreReportedAndKeepTheOldFile) {
  const StationSettings settings;
  // A plain file stands where the folder should be, so the folder can neither be found nor
  // created, and the message must name the path.
  WriteBytes(dir / "plain", "x");
  const FileResult<void> noFolder = SettingsFile::save(dir / "plain" / "settings.txt", settings);
  ASSERT_FALSE(noFolder);
  EXPECT_THAT(noFolder.error().message, HasSubstr("plain"));

  fs::create_directories(dir / "folder.txt");
  EXPECT_FALSE(SettingsFile::save(dir / "folder.txt", settings));
  EXPECT_TRUE(fs::is_directory(dir / "folder.txt"));

  fs::create_directories(file.parent_path());
  WriteBytes(file, "old");
  {
    // The settings line is far longer than 16 bytes, so the write itself fails. The limit ends
    // with this block, before the file is read back.
    FileSizeLimit limit(16);
    const FileResult<void> tooLarge = SettingsFile::save(file, settings);
    ASSERT_FALSE(tooLarge);
    EXPECT_FALSE(tooLarge.error().message.empty());
  }
  // A save that emptied or overwrote the old file before the new bytes were complete would fail
  // here.
  EXPECT_EQ(ReadBytes(file), "old");
}

}  // namespace
}  // namespace didada
