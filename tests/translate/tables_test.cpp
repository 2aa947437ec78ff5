/*
 * Checks the two replacement tables, Q-codes and abbreviations, as data: their keys, a quoted part
 * of their replacements, their order and the shape of their rows. The expected values are written
 * here in UTF-8 and compared with the tables through a few helpers that take either table as a
 * span. Order gets the closest look, because the rows are applied one after another to the same
 * text, so a row in the wrong place can spoil the input of a later one. The Q-code rows run before
 * the abbreviation rows, which is why their replacements must not contain "_".
 */
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "translate/abbreviation_table.hpp"
#include "translate/q_code_table.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;

// A row added or removed stops the build here. The count must then change together with the size
// of the matching key array below, and the new key must go into that array at the same position as
// in the table.
static_assert(QCodeTable.size() == 82);
static_assert(AbbreviationTable.size() == 296);

// The search texts as the station's reference lists them, in table order.
constexpr std::array<std::string_view, 82> kQCodeKeys = {
    "QSLL?", "QSLL", "QTHR?", "QTHR", "QRPP?",  "QRPP",     "QRA?", "QRA", "QRB?", "QRB", "QRG?", "QRG", "QRH?", "QRH",
    "QRI?",  "QRI",  "QRK?",  "QRK",  "QRL?",   "QRL",      "QRM?", "QRM", "QRN?", "QRN", "QRO?", "QRO", "QRQ?", "QRQ",
    "QRS?",  "QRS",  "QRT?",  "QRT",  "QRU?",   "QRU",      "QRV?", "QRV", "QRW?", "QRW", "QRX?", "QRX", "QRY?", "QRY",
    "QRZ?",  "QRZ",  "QSA?",  "QSA",  "QSB?",   "QSB",      "QSD?", "QSD", "QSK?", "QSK", "QSL?", "QSL", "QSN?", "QSN",
    "QSO?",  "QSO",  "QSP?",  "QSP",  "PSEQSY", "PSE__QSY", "QSX?", "QSX", "QSU?", "QSU", "QSZ?", "QSZ", "QRP?", "QRP",
    "QTC?",  "QTC",  "QTH?",  "QTH",  "QTR?",   "QTR",      "QTU?", "QTU", "QUA?", "QUA", "QSY?", "QSY",
};

// Position counts as much as spelling, since ExpectKeys compares row by row. Phrases such as
// _AT__FIRST_ stand ahead of the single words _AT_ and _FIRST_. An entry left out would move the
// later ones up and leave an empty view at the end, so the comparison fails from that row on.
constexpr std::array<std::string_view, 296> kAbbreviationKeys = {
    "_AA_",        "_AB_",       "_ABT_",       "_AC_",       "_ADR_",   "_ADS_",    "_AER_",    "_AFTER_", "_AGN_",
    "_ALL_",       "_ALSO_",     "_AM_",        "_AMP_",      "_AMMTR_", "_ANS_",    "_ANT_",    "_AS_",    "_ARE_",
    "_AT__FIRST_", "_AT__END_",  "_AT__TIMES_", "_AT__LAST_", "_AT_",    "_AUD_",    "_AVC_",    "_BD_",    "_BAD_",
    "_BAND_",      "_BCI_",      "_BCNU_",      "_BEAM_",     "_BEST_",  "_BFO_",    "_BFR_",    "_BOX_",   "_BTR_",
    "_BUT_",       "_EL__BUG_",  "_BUK_",       "_BY_",       "_CALL_",  "_CAN_",    "_CANT_",   "_CC_",    "_CFM_",
    "_CHEERIO_",   "_CITY_",     "_CKT_",       "_CLEAR_",    "_CLD_",   "_CLG_",    "_CLOUDY_", "_CO_",    "_COLD_",
    "_CONDX_",     "_CONGRATS_", "_COPI_",      "_CP_",       "_CQ_",    "_CRD_",    "_CU_",     "_CUAGN_", "_CUL_",
    "_CW_",        "_DC_",       "_DE_",        "_DIRECT_",   "_DOPE_",  "_DR_",     "_DSB_",    "_DWN_",   "_DX_",
    "_EAST_",      "_ECO_",      "_BUG_",       "_END_",      "_ERE_",   "_ES_",     "_EVY_",    "_EX_",    "_FAIR_",
    "_FB_",        "_FD_",       "_FOR_",       "_FINE_",     "_FIRST_", "_FM_",     "_FONE_",   "_FREQ_",  "_FROM_",
    "_FROST_",     "_GA_",       "_GB_",        "_GD_",       "_GE_",    "_GEN_",    "_GET_",    "_GLD_",   "_GM_",
    "_GN_",        "_GND_",      "_GOT_",       "_GUD_",      "_GUHOR_", "_HAM_",    "_HVI_",    "_HD_",    "_HEAR_",
    "_HF_",        "_HI_",       "_HPE_",       "_HOT_",      "_HOUR_",  "_HR_",     "_HRD_",    "_HT_",    "_HV_",
    "_HVNT_",      "_HW_",       "_HZ_",        "_I_",        "_IN_",    "_INPT_",   "_INFO_",   "_IS_",    "_K_",
    "_KC_",        "_KHZ_",      "_KNOW_",      "_KW_",       "_KY_",    "_LAT_",    "_LAST_",   "_LF_",    "_LID_",
    "_LOKAL_",     "_LONG_",     "_LOG_",       "_LSB_",      "_LT_",    "_LTR_",    "_LUCK_",   "_MA_",    "_MC_",
    "_MEET_",      "_MF_",       "_MHZ_",       "_MI_",       "_MIKE_",  "_MILS_",   "_MILE_",   "_MIN_",   "_MISD_",
    "_MNI_",       "_MO_",       "_MOD_",       "_MOM_",      "_MSG_",   "_MTR_",    "_NEW_",    "_NR_",    "_NBFM_",
    "_NICE_",      "_NIL_",      "_NO_",        "_NORTH_",    "_NOT_",   "_NW_",     "_OC_",     "_OK_",    "_OLD_",
    "_OM_",        "_ON_",       "_ONLY_",      "_OPR_",      "_OSC_",   "_OUTPT_",  "_PA_",     "_PART_",  "_PM_",
    "_PSE_",       "_PSED_",     "_PWR_",       "_R_",        "_RAC_",   "_RAIN_",   "_RCD_",    "_RCV_",   "_RCVR_",
    "_RDN_",       "_RDO_",      "_REF_",       "_REPT_",     "_RPRT_",  "_RITE_",   "_RIG_",    "_RPT_",   "_RTTY_",
    "_SA_",        "_SEG_",      "_SECOND_",    "_SED_",      "_SEND_",  "_SIGS_",   "_SKED_",   "_SM_",    "_SNOW_",
    "_SOLID_",     "_SOON_",     "_SN_",        "_SOUTH_",    "_SORI_",  "_SPK_",    "_SSB_",    "_STDI_",  "_STN_",
    "_STRONG_",    "_SUM_",      "_SURE_",      "_SW_",       "_SWL_",   "_SWR_",    "_TEN_",    "_TEST_",  "_NEAR_",
    "_TFC_",       "_TIME_",     "_TILL_",      "_TKS_",      "_TKU_",   "_TMW_",    "_TMR_",    "_TNX_",   "_TO_",
    "_TODI_",      "_TONITE_",   "_TOO_",       "_TONE_",     "_TRCVR_", "_TRUB_",   "_TU_",     "_TUBE_",  "_TVI_",
    "_TX_",        "_TXT_",      "_U_",         "_UFB_",      "_UNLIS_", "_UNSTDI_", "_UP_",     "_UR_",    "_URS_",
    "_USB_",       "_VALVE_",    "_VIA_",       "_VCO_",      "_VFO_",   "_VHF_",    "_VXO_",    "_VY_",    "_WA_",
    "_WB_",        "_WD_",       "_WDS_",       "_WTTS_",     "_WAVE_",  "_WARM_",   "_WEST_",   "_WEAK_",  "_WID_",
    "_WIND_",      "_WKD_",      "_WKG_",       "_WELL_",     "_WLL_",   "_WRK_",    "_WRKD_",   "_WW_",    "_WX_",
    "_XUSE_",      "_XTAL_",     "_XYL_",       "_YES_",      "_YDAY_",  "_YL_",     "_73_",     "_88_",    "_БЛГ_",
    "_ДСВ_",       "_ЗДР_",      "_СПБ_",       "_СЛД_",      "_HOPE_",  "_OP_",     "_INPUT_",  "_CARD_",
};

// Both views point into string literals, which live as long as the program, so a Row owns nothing
// and can be copied freely.
struct Row {
  std::string_view search, replacement;  // UTF-8
};

// Rows whose replacement the reference quotes, with its slips ("мгу", "Дожен", "разборчива",
// the blank after "Q.RA", the two blanks in "QSY?") kept as they are.
const Row kQuotedQCodeRows[] = {
    {"QSLL?", "Q.SLL?(Вышлите ли Вы карточку-квитанцию после получения моей?)"},
    {"QSLL", "Q.SLL(Вышлю карточку-квитанцию после получения Вашей)"},
    {"QTHR?", "Q.THR?(Правилен ли Ваш адрес в последнем издании списка позывных?)"},
    {"QTHR", "Q.THR(Мой адрес в последнем издании списка позывных правилен)"},
    {"QRPP?", "Q.RPP?(Вы работаете мощностью до 1 вт?)"},
    {"QRPP", "Q.RPP(Я работаю мощностью до 1 вт)"},
    {"QRA?", "Q.RA?(Как называется Ваша станция?)"},
    {"QRA", "Q.RA (Моя станция называется) "},
    {"QRB?", "Q.RB?(На каком приблизительно расстоянии Вы находитесь от меня?)"},
    {"QRB", "Q.RB(Приблизительное расстояние между нами км)"},
    {"QRG", "Q.RG(Ваша точная частота кГц)"},
    {"QRK?", "Q.RK?(Какова разборчивость моих сигналов?)"},
    {"QRK", "Q.RK(Ваши сигналы разборчива на баллов)"},
    {"QRL?", "Q.RL?(Заняты ли Вы?)"},
    {"QRL", "Q.RL(Я занят)"},
    {"QRM", "Q.RM(Я испытываю помехи баллов)"},
    {"QRN", "Q.RN(Мне мешают атмосферные помехи баллов)"},
    {"QRQ", "Q.RQ(Передавайте быстрее зн/мин)"},
    {"QRS", "Q.RS(Передавайте медленнее зн/мин)"},
    {"QRT", "Q.RT(Прекратите передачу)"},
    {"QRV?", "Q.RV?(Готовы ли Вы?)"},
    {"QRV", "Q.RV(Я готов)"},
    {"QRX", "Q.RX(Я вызову Вас снова в .. часов на .. кГц)"},
    {"QRZ?", "Q.RZ?(Кто меня вызывает?)"},
    {"QRZ", "Q.RZ(Вас вызывает .. на .. кГц)"},
    {"QSA", "Q.SA(Сила Ваших сигналов баллов)"},
    {"QSB", "Q.SB(Ваши сигналы замирают)"},
    {"QSK?", "Q.SK?(Можете ли Вы слушать меня между своими сигналами, и, если да, мгу ли я прервать Вашу передачу?)"},
    {"QSL?", "Q.SL?(Можете ли вы подтвердить прием?)"},
    {"QSL", "Q.SL(Даю Вам подтверждение приема)"},
    {"QSO?", "Q.SO?(Можете ли Вы связаться с .. непосредственно или через ..?)"},
    {"PSEQSY", "PSEQ.SY(Пожалуйста, уйдите с частоты)"},
    {"PSE__QSY", "PSEQ.SY(Пожалуйста, уйдите с частоты)"},
    {"QRP?", "Q.RP?(Должен ли я уменьшить мощность передатчика?)"},
    {"QRP", "Q.RP(Уменьшите мощность передатчика)"},
    {"QTC", "Q.TC(У меня №.. сообщений для Вас ..)"},
    {"QTH?", "Q.TH?(Где Вы находитесь?)"},
    {"QTH", "Q.TH(Я нахожусь ..)"},
    {"QTR?", "Q.TR?(Какое точное время?)"},
    {"QTU", "Q.TU(Я работаю от .. до .. часов)"},
    {"QUA?", "Q.UA?(Есть ли у Вас известия от ..?)"},
    {"QSY?", "Q.SY?(Дожен ли я перейти  на передачу на другой частоте .. кГц)"},
    {"QSY", "Q.SY(Переходите на передачу на другой частоте .. кГц)"},
};

// A selection, not the whole table. Each row is looked up by its key, so the order here is free,
// and two keys may share one replacement, as _NR_ and _NEAR_ do. Words inside a replacement are
// joined by a single "_", because the Framing test allows no blanks.
const Row kQuotedAbbreviationRows[] = {
    {"_AA_", "_Все_после_"},
    {"_AB_", "_Все_до_"},
    {"_AS_", "_Подождите_"},
    {"_AT__FIRST_", "_Сначала_"},
    {"_AT__END_", "_К_концу_"},
    {"_AT__TIMES_", "_Временами_"},
    {"_AT__LAST_", "_Наконец_"},
    {"_AT_", "_К_"},
    {"_AVC_", "_АвтРегУс_"},
    {"_BCNU_", "_Буду_рад_встретить_снова_"},
    {"_EL__BUG_", "_Электронный_полуавтоматический_ключ_"},
    {"_BUG_", "_МеханПолуавтКлюч_"},
    {"_CQ_", "_Всем_всем_"},
    {"_CUAGN_", "_Встретимся_снова_"},
    {"_DE_", "_От_"},
    {"_DR_", "_Дорогой_"},
    {"_DX_", "_Дальняя_связь_"},
    {"_FB_", "_Превосходно_"},
    {"_GA_", "_Начинайте(ДобрыйДень)_"},
    {"_GM_", "_Доброе_утро_"},
    {"_HI_", "_Хи-хи_"},
    {"_HW_", "_Как_Вы_меня_слышите_"},
    {"_K_", "_Отвечайте_"},
    {"_NR_", "_Близ_"},
    {"_NEAR_", "_Близ_"},
    {"_OM_", "_Приятель_"},
    {"_OP_", "_Оператор_"},
    {"_PSE_", "_Пожалуйста_"},
    {"_R_", "_Верно_"},
    {"_REPT_", "_Сообщение_"},
    {"_RPRT_", "_Сообщение_"},
    {"_SOON_", "_Скоро_"},
    {"_SN_", "_Скоро_"},
    {"_TNX_", "_Благодарность_"},
    {"_TU_", "_Спасибо_"},
    {"_UR_", "_Ваш_"},
    {"_WX_", "_Погода_"},
    {"_73_", "_Наилучшие_пожелания_"},
    {"_88_", "_Любовь_и_поцелуй_"},
    {"_БЛГ_", "_Благодарю_"},
    {"_ДСВ_", "_До_свидания_"},
    {"_ЗДР_", "_Здравствуйте_"},
    {"_СПБ_", "_Спасибо_"},
    {"_СЛД_", "_Следите_"},
    {"_CARD_", "_Карточка-квитанция_"},
};

// Gives the position of the first row whose whole key equals the given one, or -1 when there is
// none. The result is signed for the sake of that -1, so callers must check it before they use it
// as an index.
std::ptrdiff_t IndexOf(std::span<const ReplacementRow> table, std::string_view utf8) {
  const std::string key = W(utf8);
  const auto it = std::find_if(table.begin(), table.end(), [&](const ReplacementRow& r) { return r.search == key; });
  return it == table.end() ? -1 : it - table.begin();
}

void ExpectKeys(std::span<const ReplacementRow> table, std::span<const std::string_view> expected) {
  // The loop indexes `expected` by the table's row numbers, so unequal sizes must stop here. The
  // assertion leaves only this helper; the calling test goes on with its next statement.
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(U(table[i].search), expected[i]) << "row " << i;
}

void ExpectQuoted(std::span<const ReplacementRow> table, std::span<const Row> quoted) {
  for (const Row& row : quoted) {
    const std::ptrdiff_t i = IndexOf(table, row.search);
    // Guards table[i] against the -1 of a missing key. It also ends the helper, so quoted rows
    // after the first missing one are not compared in that run.
    ASSERT_GE(i, 0) << row.search;
    EXPECT_EQ(U(table[i].replacement), row.replacement) << row.search;
  }
}

// A row that finds the key of a later row would leave nothing for that row, and a replacement
// that holds a later key would be expanded a second time.
void ExpectOrderSafe(std::span<const ReplacementRow> table) {
  // Visits each pair with row i ahead of row j. The opposite direction needs no check: by the time
  // row j runs, row i is done, so an earlier key inside a later replacement stays as it is, and a
  // longer key such as QRA? may well contain the later QRA.
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      // If QSL stood before QSLL, a received QSLL would become the expansion of QSL followed by a
      // stray L, and the row for QSLL would find nothing. Two equal keys fail here too, as a key
      // is found inside itself.
      EXPECT_EQ(table[j].search.find(table[i].search), std::string_view::npos)
          << U(table[i].search) << " (row " << i << ") is found inside the later key " << U(table[j].search);
      // The replacement of QRA? opens with Q.RA?, and the dot is what keeps the later key QRA from
      // matching there. Without it the row for QRA would expand the already expanded text again.
      EXPECT_EQ(table[i].replacement.find(table[j].search), std::string_view::npos)
          << "replacement of " << U(table[i].search) << " holds the later key " << U(table[j].search);
    }
  }
}

void ExpectBefore(std::span<const ReplacementRow> table, std::string_view first, std::string_view second) {
  const std::ptrdiff_t a = IndexOf(table, first), b = IndexOf(table, second);
  // Without this check a missing first key would pass unnoticed, as its -1 is less than the
  // position of any row that is present.
  ASSERT_GE(a, 0) << first;
  ASSERT_GE(b, 0) << second;
  EXPECT_LT(a, b) << first << " must come before " << second;
}

TEST(QCodeTable, KeysAndQuotedRows) {
  ExpectKeys(QCodeTable, kQCodeKeys);
  ExpectQuoted(QCodeTable, kQuotedQCodeRows);
}

TEST(QCodeTable, Order) {
  ExpectOrderSafe(QCodeTable);
  for (std::size_t i = 0; i < QCodeTable.size(); ++i) {
    const std::string_view key = QCodeTable[i].search;
    // The question form must run first. Were QRA ahead of QRA?, the text "QRA?" would turn into
    // the statement with a "?" left behind it. The test asks for more than that order: the plain
    // form must be the very next row.
    if (key.ends_with('?')) {
      // Keeps the access to row i + 1 inside the table, should a question form ever come last.
      ASSERT_LT(i + 1, QCodeTable.size());
      EXPECT_EQ(QCodeTable[i + 1].search, key.substr(0, key.size() - 1)) << "plain form follows " << key;
    }
  }
  // Each four-letter code begins with a three-letter one: QSLL with QSL, QTHR with QTH, QRPP with
  // QRP. Being ahead of the shorter question form also puts it ahead of the shorter plain form,
  // which directly follows that question form.
  for (const char* longer : {"QSLL", "QTHR", "QRPP"}) {
    const std::string shorter = std::string(longer).substr(0, 3);
    ExpectBefore(QCodeTable, longer, shorter + "?");
  }
  // Both phrases end in QSY. If the QSY row ran first, it would replace that part and leave PSE in
  // front of it, and the phrase rows would no longer match.
  for (const char* phrase : {"PSEQSY", "PSE__QSY"}) ExpectBefore(QCodeTable, phrase, "QSY?");
  EXPECT_EQ(QCodeTable[80].search, "QSY?");
  EXPECT_EQ(QCodeTable[81].search, "QSY");
}

TEST(QCodeTable, EveryReplacementWritesTheCodeWithADotAfterQ) {
  for (const ReplacementRow& row : QCodeTable) {
    // The spaced phrase shares its replacement with PSEQSY. Taken as it is, it would give
    // "PSE__Q.SY", while the table writes "PSEQ.SY".
    std::string code = row.search == "PSE__QSY" ? std::string("PSEQSY") : std::string(row.search);
    // The dot goes after the first Q, wherever that stands: QRA? becomes Q.RA?, and PSEQSY, with
    // its Q at index 3, becomes PSEQ.SY.
    code.insert(code.find('Q') + 1, ".");
    // QRA is the one row with a blank before the opening bracket and another after the closing
    // one.
    const std::string opening = code + (row.search == "QRA" ? " (" : "(");
    const std::string_view replacement = row.replacement;
    EXPECT_TRUE(replacement.starts_with(opening)) << U(replacement);
    EXPECT_TRUE(replacement.ends_with(row.search == "QRA" ? ") " : ")")) << U(replacement);
    // The 1 stands for the closing bracket, so a row that ends in ")" alone must have at least one
    // byte of text between its brackets.
    EXPECT_GT(replacement.size(), opening.size() + 1) << U(replacement);
    // A "_" would let the abbreviation rows, which run afterwards, match inside the expansion.
    EXPECT_EQ(replacement.find('_'), std::string_view::npos) << U(replacement);
  }
}

TEST(AbbreviationTable, KeysAndQuotedRows) {
  ExpectKeys(AbbreviationTable, kAbbreviationKeys);
  ExpectQuoted(AbbreviationTable, kQuotedAbbreviationRows);
}

TEST(AbbreviationTable, Order) {
  ExpectOrderSafe(AbbreviationTable);
  // With _AT_ first, "_AT__FIRST_" would become "_К__FIRST_", and the phrase row would find
  // nothing. The same holds for _FIRST_, _LAST_ and _END_, which match the second half of a
  // phrase. All 16 pairs are checked, including those that do not overlap.
  for (const char* phrase : {"_AT__FIRST_", "_AT__END_", "_AT__TIMES_", "_AT__LAST_"}) {
    for (const char* word : {"_AT_", "_FIRST_", "_LAST_", "_END_"}) ExpectBefore(AbbreviationTable, phrase, word);
  }
  // The key _BUG_ also matches the end of _EL__BUG_; run first, it would leave "_EL_" in front of
  // its own replacement.
  ExpectBefore(AbbreviationTable, "_EL__BUG_", "_BUG_");
}

TEST(AbbreviationTable, Framing) {
  for (const ReplacementRow& row : AbbreviationTable) {
    const std::string key = U(row.search);
    // One or two words, each framed by its own pair of "_".
    ASSERT_GE(key.size(), 3u) << key;
    // The frame makes a key match whole words only: _AT_ is not found in "_ATX_". A key without it
    // would also match in the middle of longer words.
    EXPECT_TRUE(key.starts_with('_') && key.ends_with('_')) << key;
    // A key has at least three bytes by now, so `inner` holds at least one and front() and back()
    // below are valid.
    const std::string inner = key.substr(1, key.size() - 2);
    EXPECT_EQ(inner.find("___"), std::string::npos) << key;
    EXPECT_NE(inner.front(), '_') << key;
    EXPECT_NE(inner.back(), '_') << key;
    // A second word is optional. For _AT__FIRST_, `inner` is "AT__FIRST" and `gap` is 2; the two
    // characters there must be "__", the closing mark of one word and the opening mark of the
    // next. From index 4 on no further "_" may follow, which rules out a third word.
    if (const std::size_t gap = inner.find('_'); gap != std::string::npos) {
      EXPECT_EQ(inner.substr(gap, 2), "__") << key;
      EXPECT_EQ(inner.find('_', gap + 2), std::string::npos) << key;
    }

    const std::string_view replacement = row.replacement;
    EXPECT_GE(replacement.size(), 3u) << key;
    // The replacement has to give back the frame that its key used up. In "_CQ__DE_" the row for
    // _CQ_ takes the first two marks, and its replacement puts one at each end, so the text around
    // it keeps the shape that other rows look for.
    EXPECT_TRUE(replacement.starts_with('_') && replacement.ends_with('_')) << key;
    // Inside a replacement a single "_" joins the words, so a double one still shows where two
    // framed pieces meet.
    EXPECT_EQ(replacement.find("__"), std::string_view::npos) << key << " -> " << U(replacement);
    EXPECT_EQ(replacement.find(' '), std::string_view::npos) << key << " -> " << U(replacement);
  }
}

}  // namespace
}  // namespace didada
