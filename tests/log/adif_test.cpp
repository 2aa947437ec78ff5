/*
 * Checks that contacts written as ADIF, in the plain tagged form and in the XML form, come back
 * from the reader as expected and are spelled as other programs need them. The write tests build
 * sample records, pass them through WriteAdif and then either search the text or hand it to
 * ReadAdif. The read tests start from fixture files or literal strings and compare both halves of
 * the result: the records taken, and the refusals with their line and reason. One test changes the
 * process-wide locale and has to put it back for the tests after it.
 */
#include "log/adif.hpp"

#include <clocale>
#include <gtest/gtest.h>
#include <locale>
#include <string>
#include <vector>

#include "log/utc_time.hpp"
#include "support/temp_folder.hpp"

namespace didada {
namespace {

// The result is dereferenced unchecked, so pass only dates and times that exist.
std::int64_t At(int y, int mo, int d, int h, int mi, int s = 0) { return *JoinUtc({y, mo, d, h, mi, s}); }

// The mode is left at its default, and the plain file is expected to say CW for it. Name and qth
// hold letters outside ASCII, while the comment holds & and <, which XML has to escape and the
// plain form has to cover by its length count.
QsoRecord Full() {
  QsoRecord r;
  r.call = "RA3XYZ";
  r.startUtc = At(2026, 12, 24, 20, 19, 5);
  r.endUtc = At(2026, 12, 24, 20, 23, 40);
  // The half kilohertz needs a fourth decimal: 14'025'500 Hz is written as 14.0255, seven
  // characters.
  r.frequencyHz = 14'025'500;
  r.band = "20m";
  r.rstSent = "599";
  r.rstReceived = "579";
  r.name = "Жора";
  r.qth = "Щёлково";
  r.locator = "KO85TU";
  r.serialSent = 12;
  r.serialReceived = 345;
  r.comment = "73 & <tnx>";
  r.stationCall = "UA3AAA";
  return r;
}

QsoRecord Bare() {
  QsoRecord r;
  r.call = "EA8/DL1ABC";
  // Over midnight and over a year's end.
  r.startUtc = At(2026, 12, 31, 23, 59, 30);
  // By the clock alone the end, 00:01:00, comes before the start, 23:59:30. The round trip holds
  // only if the end lands on the next day, here in the next year.
  r.endUtc = At(2027, 1, 1, 0, 1, 0);
  // No frequency, only a band. It has to come back as 0, not as some frequency worked out from
  // "40m".
  r.frequencyHz = 0;
  r.band = "40m";
  r.rstSent.clear();
  r.rstReceived.clear();
  return r;
}

// What a record is after a trip through the plain form: texts transliterated.
QsoRecord AsAscii(QsoRecord r, std::string name, std::string qth) {
  // Of the texts in Full() only these two hold Cyrillic, so every other field must survive the
  // plain form unchanged.
  r.name = std::move(name);
  r.qth = std::move(qth);
  return r;
}

// Compares whole records, so a field lost or altered on either side shows up without being named
// here. Only the plain form may change a text, which is why the written and the expected records
// are listed apart. An empty list must still give a file that reads back without refusals.
TEST(Adif, RoundTripsEveryFieldThroughBothForms) {
  struct Case {
    const char* what;
    AdifForm form;
    std::vector<QsoRecord> written;
    std::vector<QsoRecord> read;
  };
  const Case cases[] = {
      {"xml keeps Cyrillic", AdifForm::Adx, {Full(), Bare()}, {Full(), Bare()}},
      {"plain transliterates", AdifForm::Adi, {Full(), Bare()}, {AsAscii(Full(), "Zhora", "Shchelkovo"), Bare()}},
      {"no records", AdifForm::Adi, {}, {}},
      {"no records, xml", AdifForm::Adx, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = WriteAdif(c.written, c.form, {"0.1.0", At(2026, 12, 24, 20, 30)});
    const AdifReadResult back = ReadAdif(file, c.form);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(back.refused.empty()) << back.refused.front().reason;
    EXPECT_EQ(back.records, c.read) << file;
  }
}

TEST(Adif, WritesTheHeaderAndPlainFieldsAsTheFormatSpellsThem) {
  const std::string adi = WriteAdif(std::vector<QsoRecord>{Full()}, AdifForm::Adi, {"0.1.0", At(2026, 12, 24, 20, 30)});
  // The number in each tag is the length of the value: "20261224 203000" is 8 + 1 + 6 = 15
  // characters, and "Shchelkovo" is 10 though the Cyrillic name has 7 letters. Since the length is
  // part of the searched text, extra characters in a value cannot slip through. The order of the
  // fields is not checked.
  for (const char* expected : {"<ADIF_VER:5>3.1.4",
                               "<PROGRAMID:6>didada",
                               "<PROGRAMVERSION:5>0.1.0",
                               "<CREATED_TIMESTAMP:15>20261224 203000",
                               "<EOH>",
                               "<CALL:6>RA3XYZ",
                               "<QSO_DATE:8>20261224",
                               "<TIME_ON:6>201905",
                               "<TIME_OFF:6>202340",
                               "<FREQ:7>14.0255",
                               "<BAND:3>20m",
                               "<MODE:2>CW",
                               "<RST_SENT:3>599",
                               "<RST_RCVD:3>579",
                               "<NAME:5>Zhora",
                               "<QTH:10>Shchelkovo",
                               "<GRIDSQUARE:6>KO85TU",
                               "<STX:2>12",
                               "<SRX:3>345",
                               "<COMMENT:10>73 & <tnx>",
                               "<STATION_CALLSIGN:6>UA3AAA",
                               "<OPERATOR:6>UA3AAA",
                               "<EOR>"})
    EXPECT_NE(adi.find(expected), std::string::npos) << expected << "\n" << adi;
  // Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the lower
  // bound, as positive ones the upper. Tabs and carriage returns fail too.
  for (const char c : adi) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(c);
  // The _INTL fields carry the Cyrillic original and belong to the XML form only.
  EXPECT_EQ(adi.find("_INTL"), std::string::npos);

  const std::string adx = WriteAdif(std::vector<QsoRecord>{Full()}, AdifForm::Adx, {"0.1.0", 0});
  // A text with Cyrillic is written twice, transliterated under the plain name and unchanged under
  // the _INTL name. Markup characters in the comment become entities, otherwise <tnx> would read
  // as an element.
  for (const char* expected : {"<NAME>Zhora</NAME>", "<NAME_INTL>Жора</NAME_INTL>", "<QTH_INTL>Щёлково</QTH_INTL>",
                               "<COMMENT>73 &amp; &lt;tnx&gt;</COMMENT>", "<FREQ>14.0255</FREQ>"})
    EXPECT_NE(adx.find(expected), std::string::npos) << expected << "\n" << adx;
  // An ASCII text needs no international twin.
  EXPECT_EQ(adx.find("COMMENT_INTL"), std::string::npos);
}

// Russian number formatting uses a decimal comma, so any conversion that follows the locale would
// write 14,0255 or stop reading at the point. Writing and reading both run while that locale is
// set.
TEST(Adif, NumbersHaveAPointUnderARussianLocale) {
  // Tried first because it reports a missing locale by a null pointer and changes nothing then,
  // whereas the std::locale constructor below would throw.
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) {
    GTEST_SKIP() << "the ru_RU.UTF-8 locale is not installed here (locale-gen ru_RU.UTF-8)";
  }
  std::locale::global(std::locale("ru_RU.UTF-8"));
  const std::string adi = WriteAdif(std::vector<QsoRecord>{Full()}, AdifForm::Adi, {"0.1.0", 0});
  const std::string adx = WriteAdif(std::vector<QsoRecord>{Full()}, AdifForm::Adx, {"0.1.0", 0});
  const AdifReadResult back = ReadAdif(adx, AdifForm::Adx);
  // Restored before the checks: a failing ASSERT leaves the test at once, and the Russian locale
  // would then stay set for later tests.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  EXPECT_NE(adi.find("<FREQ:7>14.0255"), std::string::npos) << adi;
  EXPECT_NE(adx.find("<FREQ>14.0255</FREQ>"), std::string::npos) << adx;
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.records[0].frequencyHz, 14'025'500);
}

TEST(Adif, ReadsFilesBuiltFromTheFormatsExamples) {
  struct Expected {
    std::string call;
    std::int64_t start;
    std::int64_t end;
    // Zero is expected where a record gives no usable frequency; the band is checked on its own.
    std::int64_t hz;
    std::string band;
    std::string mode;
  };
  struct Case {
    const char* file;
    AdifForm form;
    std::vector<Expected> records;
    std::vector<AdifProblem> refused;
  };
  // For ON4UN in the plain file the end 00:05 is earlier than the start 01:11:30, so it moves from
  // 22 to 23 October. QSO_DATE 20111399 has the right length but names month 13 and day 99.
  // Refused records do not disturb the order of those that are read.
  const Case cases[] = {
      {"spec_examples.adi",
       AdifForm::Adi,
       {{"VK9NS", At(1990, 6, 20, 15, 23), At(1990, 6, 20, 15, 23), 0, "20m", "RTTY"},
        // TIME_OFF before TIME_ON without a date of its own: the next day.
        {"ON4UN", At(2010, 10, 22, 1, 11, 30), At(2010, 10, 23, 0, 5), 7'025'120, "40m", "CW"},
        {"WN4AZY", At(2011, 11, 22, 2, 15), At(2011, 11, 22, 2, 15), 0, "80m", ""}},
       {{29, "no QSO_DATE or TIME_ON"}, {31, "QSO_DATE 20111399 TIME_ON 1200 is no date and time"}}},
      {"spec_examples.adx",
       AdifForm::Adx,
       {{"VK9NS", At(1990, 6, 20, 15, 23), At(1990, 6, 20, 15, 23), 0, "20m", "RTTY"},
        {"ON4UN", At(2010, 10, 22, 1, 11), At(2010, 10, 22, 1, 11), 7'025'000, "40m", "CW"}},
       {{33, "no QSO_DATE or TIME_ON"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // DIDADA_LOG_FIXTURES must be defined by the build as the path of the folder with both files.
    const AdifReadResult read =
        ReadAdif(testing::ReadBytes(std::filesystem::path(DIDADA_LOG_FIXTURES) / c.file), c.form);
    // Stops here on a different count, as the loop indexes both lists in step.
    ASSERT_EQ(read.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const QsoRecord& r = read.records[i];
      const Expected& e = c.records[i];
      EXPECT_EQ(r.call, e.call);
      EXPECT_EQ(r.startUtc, e.start) << r.call;
      EXPECT_EQ(r.endUtc, e.end) << r.call;
      EXPECT_EQ(r.frequencyHz, e.hz) << r.call;
      EXPECT_EQ(r.band, e.band) << r.call;
      EXPECT_EQ(r.mode, e.mode) << r.call;
    }
    ASSERT_EQ(read.refused.size(), c.refused.size());
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
      EXPECT_EQ(read.refused[i].line, c.refused[i].line) << read.refused[i].reason;
      EXPECT_EQ(read.refused[i].reason, c.refused[i].reason);
    }
  }
  // The fields a plain file holds besides: reports, serials, a "<" inside a counted field,
  // and the international field of the xml file over its ASCII twin.
  const AdifReadResult adi =
      ReadAdif(testing::ReadBytes(std::filesystem::path(DIDADA_LOG_FIXTURES) / "spec_examples.adi"), AdifForm::Adi);
  // at() throws if the record is not there, which fails the test instead of reading past the end.
  const QsoRecord& on4un = adi.records.at(1);
  EXPECT_EQ(on4un.rstSent, "579");
  EXPECT_EQ(on4un.rstReceived, "559");
  EXPECT_EQ(on4un.serialSent, 12);
  EXPECT_EQ(on4un.serialReceived, 34);
  EXPECT_EQ(on4un.name, "John");
  EXPECT_EQ(on4un.comment, "tnx fer <nice> QSO");
  const AdifReadResult adx =
      ReadAdif(testing::ReadBytes(std::filesystem::path(DIDADA_LOG_FIXTURES) / "spec_examples.adx"), AdifForm::Adx);
  EXPECT_EQ(adx.records.at(1).name, "Иван");
  EXPECT_EQ(adx.records.at(1).qth, "Москва");
  EXPECT_EQ(adx.records.at(1).comment, "tnx & 73 <QRP>");
}

TEST(Adif, RefusesBadRecordsByLineAndReadsTheRest) {
  struct Case {
    const char* what;
    AdifForm form;
    std::string text;
    std::size_t records;
    std::vector<AdifProblem> refused;
  };
  const Case cases[] = {
      {"no header, record per line",
       AdifForm::Adi,
       "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<EOR>\n<CALL:4>W1AW<QSO_DATE:8>20240101<EOR>\n",
       1,
       {{2, "no QSO_DATE or TIME_ON"}}},
      {"length past the end",
       AdifForm::Adi,
       "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<EOR>\n<CALL:40>W1AW",
       1,
       {{2, "field CALL runs past the end of the file"}}},
      {"unclosed record",
       AdifForm::Adi,
       "x<EOH>\n<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200",
       0,
       {{2, "record not closed by <EOR>"}}},
      {"decimal comma",
       AdifForm::Adi,
       "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14,025<EOR>",
       0,
       {{1, "FREQ 14,025 is no frequency in MHz"}}},
      {"serial not a number",
       AdifForm::Adi,
       "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<STX:3>5NN<EOR>",
       0,
       {{1, "STX 5NN is no serial number"}}},
      {"stray brackets", AdifForm::Adi, "<<>< <CALL:4>W1AW <bad <QSO_DATE:8>20240101<TIME_ON:4>1200<EOR>", 1, {}},
      {"broken xml",
       AdifForm::Adx,
       "<ADX><RECORDS><RECORD><CALL>W1AW</CALL><QSO_DATE>20240101</QSO_DATE><TIME_ON>1200</TIME_ON></RECORD>\n"
       "<RECORD><CALL>K1ABC</RECORD>",
       1,
       {{2, "not well-formed XML (mismatched tag); the rest of the file is not read"}}},
      {"entities refused",
       AdifForm::Adx,
       "<?xml version=\"1.0\"?>\n<!DOCTYPE ADX [<!ENTITY a \"aaaa\">]>\n<ADX></ADX>",
       0,
       {{2, "not well-formed XML (a document type declaration is not allowed); the rest of the file is not read"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AdifReadResult read = ReadAdif(c.text, c.form);
    EXPECT_EQ(read.records.size(), c.records);
    ASSERT_EQ(read.refused.size(), c.refused.size());
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
      EXPECT_EQ(read.refused[i].line, c.refused[i].line);
      EXPECT_EQ(read.refused[i].reason, c.refused[i].reason);
    }
  }
}

TEST(Adif, ReadsAnOlderProgramsWindows1251TextsAsCyrillic) {
  // The four bytes are the Windows-1251 letters of the name, and the length 4 counts bytes; in
  // UTF-8 it would be 8. They are not valid UTF-8, since 0xC8 needs a continuation byte and 0xE2
  // is none, which lets a reader tell the encodings apart.
  const std::string adi = "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<NAME:4>\xC8\xE2\xE0\xED<EOR>";
  const AdifReadResult read = ReadAdif(adi, AdifForm::Adi);
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].name, "Иван");
}

}  // namespace
}  // namespace didada
