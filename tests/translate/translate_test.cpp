/*
 * Checks the translation of received text, in which words are framed by "_" and Q-codes and
 * abbreviations are switched on separately. Fixed cases show the expected wording; a second test
 * compares the translation with a plain run of each row of the enabled tables, over table words
 * and random mixtures. The last test covers Q-codes that arrive in Cyrillic letters, which are
 * translated only when both of their switches are on.
 */
#include "translate/translate.hpp"

#include <gtest/gtest.h>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/cp1251_literals.hpp"
#include "text/replace_all.hpp"
#include "translate/abbreviation_table.hpp"
#include "translate/q_code_table.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;

// These four cover each combination of the two main switches. Members not named keep their
// defaults, so Cyrillic Q-codes stay untouched in the tests that use them.
constexpr TranslationSwitches kOff{};
constexpr TranslationSwitches kQ{.qCode = true};
constexpr TranslationSwitches kRl{.abbreviations = true};
constexpr TranslationSwitches kBoth{.qCode = true, .abbreviations = true};

TEST(TranslateReceivedText, Cases) {
  struct Case {
    const char* text;
    TranslationSwitches switches;
    const char* expected;
  };
  // Q-codes match anywhere, abbreviations only with their frame: "_QRAA_" becomes the text for QRA
  // with an A left over, while a bare "CQ" stays. "_PSE__QSY_" shows the order of the tables: with
  // both on, the Q-code phrase takes the whole text; with abbreviations alone, only _PSE_ is
  // replaced.
  const Case cases[] = {
      {"_CQ__QRA?__DE_", kOff, "_CQ__QRA?__DE_"},
      {"", kBoth, ""},
      {"_QRA?__QRA_", kQ, "_Q.RA?(Как называется Ваша станция?)__Q.RA (Моя станция называется) _"},
      {"_QRPP?_", kQ, "_Q.RPP?(Вы работаете мощностью до 1 вт?)_"},
      {"_QRPP_", kQ, "_Q.RPP(Я работаю мощностью до 1 вт)_"},
      {"_PSE__QSY_", kBoth, "_PSEQ.SY(Пожалуйста, уйдите с частоты)_"},
      {"_PSEQSY_", kQ, "_PSEQ.SY(Пожалуйста, уйдите с частоты)_"},
      {"_PSE__QSY_", kRl, "_Пожалуйста__QSY_"},
      {"_QSY?_", kQ, "_Q.SY?(Дожен ли я перейти  на передачу на другой частоте .. кГц)_"},
      {"_AT__FIRST_", kRl, "_Сначала_"},
      {"_AT_", kRl, "_К_"},
      {"_FIRST_", kRl, "_Первый_"},
      {"_EL__BUG__BUG_", kRl, "_Электронный_полуавтоматический_ключ__МеханПолуавтКлюч_"},
      {"_CQ__CQ__DE_", kRl, "_Всем_всем__Всем_всем__От_"},
      {"_AA__AB_", kRl, "_Все_после__Все_до_"},
      {"_NR_", kRl, "_Близ_"},
      {"_QRAA_", kQ, "_Q.RA (Моя станция называется) A_"},
      {"_cq_", kBoth, "_cq_"},
      {"CQ", kRl, "CQ"},
      {"_CQDE_", kRl, "_CQDE_"},  // two words run together are one unknown word
      {"CQ__DE_", kRl, "CQ__От_"},
      {"_QRL_", kRl, "_QRL_"},
      {"_QRL_", kQ, "_Q.RL(Я занят)_"},
      {"_QRL?__QRL_", kBoth, "_Q.RL?(Заняты ли Вы?)__Q.RL(Я занят)_"},
      {"_СПБ__ДСВ_", kRl, "_Спасибо__До_свидания_"},
      {"_СQ_", kBoth, "_СQ_"},  // Cyrillic С: no key folds look-alikes
      {"_TNX__73_", kRl, "_Благодарность__Наилучшие_пожелания_"},
      {"_RST__599_", kBoth, "_RST__599_"},
      {"_QTH__MOSCOW_", kBoth, "_Q.TH(Я нахожусь ..)__MOSCOW_"},
      {"_CQ__CQ__DE__RA3AAA__QTH__MOSCOW__QRA?__PSE__K_", kBoth,
       "_Всем_всем__Всем_всем__От__RA3AAA__Q.TH(Я нахожусь ..)__MOSCOW__"
       "Q.RA?(Как называется Ваша станция?)__Пожалуйста__Отвечайте_"},
      {"_#$#$#$$__Eror__Ждите_", kBoth, "_#$#$#$$__Eror__Ждите_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U(TranslateReceivedText(W(c.text), c.switches)), c.expected)
        << c.text << " q=" << c.switches.qCode << " rl=" << c.switches.abbreviations;
  }
}

// The literal rule: every row of each enabled table, in order, with nothing skipped.
std::string ApplyEveryRow(std::string text, TranslationSwitches switches) {
  // The lambda edits `text` in place, so each row works on what the rows before it left. The
  // caller's string is untouched, as `text` is a copy.
  auto apply = [&](std::span<const ReplacementRow> table) {
    for (const ReplacementRow& row : table) ReplaceAll(text, row.search, row.replacement);
  };
  // Q-codes must come first. Otherwise _PSE_ would be replaced within "_PSE__QSY_", and the phrase
  // row would have nothing to find.
  if (switches.qCode) apply(QCodeTable);
  if (switches.abbreviations) apply(AbbreviationTable);
  return text;
}

// Rows are skipped when their key cannot occur; the result must still be the literal one, also
// when an earlier row's output is what a later row finds.
TEST(TranslateReceivedText, SameAsEveryRowApplied) {
  std::vector<std::string> words;
  for (const ReplacementRow& row : QCodeTable) words.emplace_back(row.search);
  for (const ReplacementRow& row : AbbreviationTable) {
    // The outer marks come off because the texts below add their own, or leave them out on
    // purpose.
    words.emplace_back(row.search.substr(1, row.search.size() - 2));  // "AT__FIRST" stays two words
  }
  // Fragments such as "PSE_", "Q" and "_" can join with their neighbours into keys or near misses
  // that no single table word would give.
  for (const char* other : {"RA3AAA", "599", "?", "#$#", "Eror", "Ждите", "A", "QQ", "Q", "PSE_", "_", " "}) {
    words.emplace_back(W(other));
  }

  std::vector<std::string> texts;
  for (const std::string& word : words) texts.push_back("_" + word + "_");
  // The fixed seed gives the same texts on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(1251);
  // Both bounds are inclusive, hence the size less one.
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::uniform_int_distribution<int> count(1, 8), joint(0, 3);
  for (int n = 0; n < 3000; ++n) {
    std::string text = joint(random) == 0 ? "" : "_";  // the first text after start has no "_"
    for (int k = count(random); k > 0; --k) {
      text += words[pick(random)];
      // The "__" closes one word and opens the next. It is left out one time in four, so keys also
      // meet without a frame between them.
      text += joint(random) == 0 ? "" : "__";  // sometimes words run together
    }
    texts.push_back(text);
  }

  for (const std::string& text : texts) {
    for (const TranslationSwitches switches : {kQ, kRl, kBoth}) {
      ASSERT_EQ(TranslateReceivedText(text, switches), ApplyEveryRow(text, switches))
          << U(text) << " q=" << switches.qCode << " rl=" << switches.abbreviations;
    }
  }
}

// The preference for Q-codes heard in Russian mode: off, the Cyrillic text stays as received.
TEST(TranslateReceivedText, QCodesHeardInRussianModeWhenPreferred) {
  constexpr TranslationSwitches kRussianQ{.qCode = true, .qCodesInRussian = true};
  constexpr TranslationSwitches kPreferenceOnly{.qCodesInRussian = true};
  struct Case {
    const char* text;
    TranslationSwitches switches;
    const char* expected;
  };
  // The Cyrillic letters here share their Morse signs with Latin ones: Щ with Q, Р with R, А with
  // A. So ЩРА? stands for QRA?. Only the matching part changes: МОСЦОW stays Cyrillic, and in
  // "_ЧЩРЛ_" the Ч remains in front of the expansion.
  const Case cases[] = {
      {"_ЩРА?_", kQ, "_ЩРА?_"},
      {"_ЩРА?_", kPreferenceOnly, "_ЩРА?_"},
      {"_ЩРА?_", kRussianQ, "_Q.RA?(Как называется Ваша станция?)_"},
      {"_ЩТХ__МОСЦОW_", kRussianQ, "_Q.TH(Я нахожусь ..)__МОСЦОW_"},
      {"_ПСЕЩСЫ_", kRussianQ, "_PSEQ.SY(Пожалуйста, уйдите с частоты)_"},
      {"_ЩИ__ЩУКА_", kRussianQ, "_ЩИ__ЩУКА_"},  // Russian words that are no Q-code
      {"_ЧЩРЛ_", kRussianQ, "_ЧQ.RL(Я занят)_"},
      {"_QRL__ЩРЛ?_", kRussianQ, "_Q.RL(Я занят)__Q.RL?(Заняты ли Вы?)_"},
  };
  for (const Case& c : cases) EXPECT_EQ(U(TranslateReceivedText(W(c.text), c.switches)), c.expected) << c.text;
}

}  // namespace
}  // namespace didada
