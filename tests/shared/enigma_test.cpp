#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <functional>
#include <memory>

#include "platform/system/Scheduler.h"

#include "shared/Enigma.h"
#include "shared/EnigmaTables.h"
#include "support/EnigmaEncode.h"
#include "support/Workers.h"

using Enigma::tables::kAlphabet;
using testing_support::EnigmaEncode;

namespace {

QByteArray Bytes(char first, char second) {
  QByteArray bytes(1, first);
  return bytes += second;
}

QByteArray Pair(int first, int second) {
  return Bytes(kAlphabet[static_cast<std::size_t>(first)], kAlphabet[static_cast<std::size_t>(second)]);
}

QByteArray AllBytes() {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

const QByteArray kKey = "9w";

using testing_support::YieldsOf;

}  // namespace

// Stored values must keep decoding the same way, so the tables and the key walk are pinned by known answers.
TEST(EnigmaTest, KnownCipherTextsDecode) {
  EXPECT_EQ(Enigma::Initialize(kKey), 30);
  EXPECT_EQ(Enigma::Initialize(""), 1);
  EXPECT_EQ(Enigma::Initialize("~"), 40);
  EXPECT_EQ(Enigma::Decode("RaRLRvR7", kKey), QByteArray("2048"));
  EXPECT_EQ(Enigma::Decode("RfIlIfQhIuIaRYhWQdhmmmQxQXIII9I0IsI2I7IKIjQRIP", kKey),
            QByteArray("/Users/太郎/Documents"));
  EXPECT_EQ(Enigma::Decode("", kKey), QByteArray());
}

TEST(EnigmaTest, PairValueIsFirstSymbolTimes62PlusSecondKeepingTheLowEightBits) {
  // With the empty key the first pair's mask is 1 XOR 1 = 0, so the byte is the pair's value itself.
  const struct {
    int first, second, byte;
  } cases[] = {{0, 0, 0}, {0, 61, 61}, {1, 0, 62}, {4, 7, 255}, {61, 61, (61 * 62 + 61) & 0xFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(Enigma::Decode(Pair(c.first, c.second), ""), QByteArray(1, static_cast<char>(c.byte)))
        << c.first << "," << c.second;
  }
}

TEST(EnigmaTest, RoundTripsThroughTheTestEncoder) {
  QByteArray random(9000, '\0');
  QRandomGenerator generator(7);
  for (char& b : random) b = static_cast<char>(generator.bounded(256));
  const QByteArray texts[] = {"", "0", "12345", "/Users/x/Library", AllBytes(), random};
  const QByteArray keys[] = {kKey,
                             "",
                             "a",
                             "a much longer key ~~~ with every sort of character 0123456789",
                             QByteArray("\0", 1),
                             "\xff\x80\x1f",
                             "\x7f~ "};
  for (const QByteArray& key : keys) {
    for (const QByteArray& text : texts) {
      const QByteArray cipher = EnigmaEncode(text, key);
      ASSERT_EQ(cipher.size(), text.size() * 2);
      EXPECT_EQ(Enigma::Decode(cipher, key), text) << key.toHex().toStdString() << " / " << text.size();
    }
  }
}

TEST(EnigmaTest, SamePairAsFirstAndSecondDiffersOnlyInTheTwoLowestBits) {
  for (const QByteArray& key : {kKey, QByteArray(), QByteArray("zz")}) {
    for (const auto& [a, b] : {std::pair{0, 0}, {61, 61}, {13, 40}, {60, 1}}) {
      const QByteArray decoded = Enigma::Decode(Pair(a, b) + Pair(a, b), key);
      ASSERT_EQ(decoded.size(), 2);
      EXPECT_EQ(static_cast<unsigned char>(decoded[0]) ^ static_cast<unsigned char>(decoded[1]), 3);
    }
  }
}

TEST(EnigmaTest, LettersAreComparedWithTheirCase) { EXPECT_NE(Enigma::Decode("aa", kKey), Enigma::Decode("AA", kKey)); }

TEST(EnigmaTest, StopsAtTheFirstByteThatIsNoSymbolAndDropsAnOddLastByte) {
  const QByteArray good = EnigmaEncode("4096", kKey);
  const struct {
    QByteArray text;
    QByteArray answer;
  } cases[] = {
      {good + "R", "4096"},
      {good.left(3), "4"},
      {"-" + good.mid(1), ""},
      {good.left(1) + " " + good.mid(2), ""},
      {good.left(2) + QByteArray("\0", 1) + good.mid(3), "4"},
      {good.left(4) + "\xc3\xa9" + good.mid(6), "40"},
      {good.left(5) + "\xff" + good.mid(6), "40"},
      {good.left(6) + "==", "409"},
  };
  for (const auto& c : cases) EXPECT_EQ(Enigma::Decode(c.text, kKey), c.answer) << c.text.toStdString();
}

// A path must decipher whole or not at all: the beginning before a damaged pair names another folder.
TEST(EnigmaTest, DecodeWholeGivesNothingForAnyDamage) {
  const QByteArray good = EnigmaEncode("/home/u/Work/Pellidore Docs", kKey);
  ASSERT_EQ(Enigma::DecodeWhole(good, kKey), QByteArray("/home/u/Work/Pellidore Docs"));
  EXPECT_EQ(Enigma::DecodeWhole("", kKey), QByteArray());
  EXPECT_EQ(Enigma::DecodeWhole(EnigmaEncode(AllBytes(), "zz"), "zz"), AllBytes());
  // "F" is the last symbol, so "FF" is the largest pair, 3843: above 255 whatever the first pair's mask.
  const QByteArray damaged[] = {
      good.left(26) + '\x01' + good.mid(27),  // a byte that is no symbol, mid-path
      good.left(27) + ' ' + good.mid(28),
      good + "R",  // an odd length
      good.left(good.size() - 1),
      "FF" + good,  // a pair that gives no byte
      good + "FF",
  };
  for (const QByteArray& text : damaged) {
    EXPECT_EQ(Enigma::DecodeWhole(text, kKey), std::nullopt) << text.toStdString();
    // The lenient form still gives what it can, and never more than one byte per pair.
    EXPECT_LE(Enigma::Decode(text, kKey).size(), text.size() / 2);
  }
  EXPECT_EQ(Enigma::Decode(damaged[0], kKey), QByteArray("/home/u/Work/"));
}

// Keys come from the callers' constants today, but a key byte outside 32-126 must never index past the table.
TEST(EnigmaTest, AnyKeyGivesAKeyNumberWithinTheTable) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const QByteArray key = Bytes(static_cast<char>(a), static_cast<char>(b));
      const int k = Enigma::Initialize(key);
      ASSERT_TRUE(k >= 0 && k <= 100) << a << "," << b;
    }
    const int single = Enigma::Initialize(QByteArray(1, static_cast<char>(a)));
    ASSERT_TRUE(single >= 0 && single <= 100) << a;
  }
  EXPECT_EQ(Enigma::Decode(EnigmaEncode("x", "\x01\xfe\x80"), "\x01\xfe\x80"), QByteArray("x"));
}

// The decoder runs on the collection worker, so it gives way at every symbol compared, pair and key character.
TEST(EnigmaTest, YieldsBeforeEachComparisonAfterEachPairAndEachKeyCharacter) {
  const QByteArray first = Pair(0, 0);
  const QByteArray last = Pair(61, 61);
  EXPECT_EQ(YieldsOf([] { Enigma::Decode("", ""); }), 0);
  EXPECT_EQ(YieldsOf([] { Enigma::Decode("", kKey); }), 2);
  EXPECT_EQ(YieldsOf([&] { Enigma::Decode(first, ""); }), 1 + 1 + 1);
  EXPECT_EQ(YieldsOf([&] { Enigma::Decode(last + first, kKey); }), 2 + (62 + 62 + 1) + (1 + 1 + 1));
  EXPECT_EQ(YieldsOf([&] { Enigma::Decode(first.left(1) + "!", ""); }), 1 + 62);
}
