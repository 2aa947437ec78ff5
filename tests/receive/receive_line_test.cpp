#include "receive/receive_line.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

#include "receive/sign_table.hpp"
#include "support/cp1251_literals.hpp"

namespace didada {
namespace {

using testing::U;
using testing::W;
constexpr LanguageMode kRu = LanguageMode::Russian;
constexpr LanguageMode kEn = LanguageMode::English;

TEST(ReceiveLineTest, DecodesEachSignWhenItsLetterGapArrives) {
  ReceiveLine line;
  line.AppendPiece("__", kRu);
  line.AppendPiece("#", kRu);
  line.AppendPiece("", kRu);
  line.AppendPiece("$", kRu);
  EXPECT_EQ(line.Text(), "__#$");
  line.AppendPiece("__", kRu);
  EXPECT_EQ(U(line.Text()), "_А_");
  AppendSign(line, "#$###", kRu);  // the wait signal brings its own underscores
  AppendSign(line, "$$#$$", kEn);  // no row: stays
  line.AppendPiece("__", kEn);     // a letter gap reached, then the pause ends
  AppendSign(line, "$###$", kEn);  // a space
  AppendSign(line, "########", kEn);
  EXPECT_EQ(U(line.Text()), "_А_Ждите__$$#$$___ Eror_");
  EXPECT_EQ(U(line.TakeText()), "_А_Ждите__$$#$$___ Eror_");
  EXPECT_EQ(line.Text(), "");
}

TEST(ReceiveLineTest, TheFirstTextAfterStartKeepsItsUnframedDot) {
  ReceiveLine line;
  line.AppendPiece("#", kRu);
  line.AppendPiece("__", kRu);
  AppendSign(line, "$", kRu);
  EXPECT_EQ(U(line.Text()), "#_Т_");
}

// Text typed into the field is part of the line: complete signs in it are decoded with the next
// piece, and the whole of it is handed over at the word gap.
TEST(ReceiveLineTest, OperatorTextIsDecodedWithTheNextPiece) {
  ReceiveLine line;
  AppendSign(line, "#$", kRu);
  line.SetOperatorText(W("_#$_ _$#$$_А_"));
  EXPECT_EQ(U(line.Text()), "_#$_ _$#$$_А_");
  line.AppendPiece("", kEn);
  EXPECT_EQ(U(line.Text()), "A YА_");
  AppendSign(line, "$#", kEn);
  EXPECT_EQ(U(line.Text()), "A YАN_");
  EXPECT_EQ(U(line.TakeText()), "A YАN_");
  // After the word gap the receiver builds the line again.
  line.AppendPiece("__", kRu);
  AppendSign(line, "$", kRu);
  EXPECT_EQ(U(line.Text()), "_Т_");
}

// Builds random receive lines as the receiver can, and checks after every step that the line is
// exactly the literal decoding of its previous text followed by the piece.
class RandomReceiveLines {
 public:
  explicit RandomReceiveLines(std::uint32_t seed) : rng_(seed) {}

  void Text() {
    const int start = Uniform(0, 3);
    if (start == 0) Piece("#");   // the first text after start: an unframed dot
    if (start <= 2) Piece("__");  // the pause before the first sign
    const int signs = Uniform(0, 14);
    for (int s = 0; s < signs && !::testing::Test::HasFailure(); ++s) {
      Sign();
      for (int gaps = Uniform(1, 4) - (Uniform(0, 5) == 0 ? 1 : 0); gaps > 0; --gaps) Piece("__");
      if (Uniform(0, 40) == 0) OperatorEdit();
    }
    if (Uniform(0, 4) == 0) Piece(std::string(1, Uniform(0, 1) ? '#' : '$'));  // an unfinished sign
    const std::string taken = line_.TakeText();
    EXPECT_EQ(taken, reference_);
    EXPECT_EQ(line_.Text(), "");
    reference_.clear();
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  LanguageMode Mode() { return Uniform(0, 1) ? kRu : kEn; }

  void Piece(const std::string& piece) {
    const LanguageMode mode = Mode();
    const std::string before = reference_;
    line_.AppendPiece(piece, mode);
    reference_ = DecodeSigns(reference_ + piece, mode);
    EXPECT_EQ(line_.Text(), reference_) << "after «" << U(before) << "» + \"" << piece << "\" in "
                                        << (mode == kRu ? "ru" : "en");
  }

  void Sign() {
    std::string elements;
    if (Uniform(0, 3) == 0) {
      // A sign of the table, often a procedural one (they bring their own underscores).
      const std::string_view search = ReceiveSignTable[static_cast<std::size_t>(Uniform(0, 82))].search;
      elements = search.substr(1, search.size() - 2);
    } else {
      const int length = Uniform(1, 10);
      for (int i = 0; i < length; ++i) elements += Uniform(0, 1) ? '$' : '#';
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) Piece("");
      Piece(elements.substr(i, 1));
    }
  }

  void OperatorEdit() {
    static constexpr char kLetters[] = {'_', '#', '$', ' '};
    std::string inserted;
    for (int n = Uniform(0, 8); n > 0; --n) inserted += kLetters[Uniform(0, 3)];
    std::string edited = reference_;
    edited.insert(static_cast<std::size_t>(Uniform(0, static_cast<int>(edited.size()))), inserted);
    line_.SetOperatorText(edited);
    reference_ = edited;
    EXPECT_EQ(line_.Text(), reference_);
  }

  std::mt19937 rng_;
  ReceiveLine line_;
  std::string reference_;
};

TEST(ReceiveLineTest, MatchesTheLiteralDecodingOnRandomReceiverLines) {
  RandomReceiveLines lines(0x5EED1234u);
  for (int text = 0; text < 3000 && !HasFailure(); ++text) lines.Text();
}

}  // namespace
}  // namespace didada
