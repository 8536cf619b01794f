/*
 * Checks conversion between text and the Japanese encodings MacJapanese, EUC-JP, ISO-2022-JP,
 * UTF-16 and UTF-8. The tests cover round trips, exact bytes, '?' for characters a target cannot
 * hold, U+FFFD for bytes that do not decode, byte-order marks, the empty encoding, and guessing an
 * encoding from bytes. From encodes text by converting its UTF-8 form with ConvertEncoding and
 * unwrapping the result, so a failed conversion throws instead of comparing. Read decodes through
 * EncText::ToString.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "platform/system/FolderItem.h"
#include "platform/system/TextEncoding.h"

using platform::ConvertEncoding;
using platform::EncText;
using platform::GuessJapaneseEncoding;
using platform::TextEncoding;

namespace {

// Builds the array from an explicit size so that embedded zero bytes, as in UTF-16 data, are kept;
// the char* constructor alone would stop at the first zero.
QByteArray Bytes(const char* data, qsizetype size) { return QByteArray(data, size); }

QByteArray From(const QString& text, const TextEncoding& to) {
  return ConvertEncoding(text.toUtf8(), TextEncoding::UTF8(), to).value();
}

QString Read(const QByteArray& bytes, const TextEncoding& encoding) { return EncText{bytes, encoding}.ToString(); }

struct Named {
  const char* name;
  TextEncoding encoding;
};

const Named kJapaneseEncodings[] = {{"MacJapanese", TextEncoding::MacJapanese()},
                                    {"EUC-JP", TextEncoding::EUCJP()},
                                    {"ISO-2022-JP", TextEncoding::ISO2022JP()},
                                    {"UTF-16", TextEncoding::UTF16()},
                                    {"UTF-8", TextEncoding::UTF8()}};

}  // namespace

TEST(TextEncodingTest, JapaneseTextRoundTripsThroughEveryEncoding) {
  const QString text = QString::fromUtf8("書類/日本語のファイル名、ＡＢＣ「テスト」① C:\\Users\\~me");
  QString longText;
  // 3000 repeats of five characters make 15000 characters, 45000 bytes in UTF-8.
  for (int i = 0; i < 3000; ++i) longText += QString::fromUtf8("長い日本語");  // past any internal buffer
  for (const auto& [name, encoding] : kJapaneseEncodings) {
    for (const QString& sample : {text, longText}) {
      // The JIS encodings lack the circled digits of the Windows and Mac sets.
      QString expected = sample;
      // Only these two encodings get the substitution; for the others the round trip must keep the
      // circled digit as it is.
      if (encoding == TextEncoding::EUCJP() || encoding == TextEncoding::ISO2022JP()) {
        expected.replace(QString::fromUtf8("①"), QStringLiteral("?"));
      }
      const QByteArray encoded = From(sample, encoding);
      EXPECT_EQ(Read(encoded, encoding), expected) << name;
      EXPECT_EQ(ConvertEncoding(encoded, encoding, TextEncoding::UTF8()), expected.toUtf8()) << name;
    }
  }
}

TEST(TextEncodingTest, EncodesToTheKnownBytes) {
  const QString a = QString::fromUtf8("aあ");
  EXPECT_EQ(From(a, TextEncoding::MacJapanese()), QByteArray("a\x82\xA0"));
  EXPECT_EQ(From(a, TextEncoding::EUCJP()), QByteArray("a\xA4\xA2"));
  EXPECT_EQ(From(a, TextEncoding::ISO2022JP()), QByteArray("a\x1B$B$\"\x1B(B"));  // ends back in ASCII
  // UTF-16 output starts with the big-endian mark FE FF and then gives each character as two
  // big-endian bytes, so 'a' becomes 00 followed by 'a'.
  EXPECT_EQ(From(a, TextEncoding::UTF16()), Bytes("\xFE\xFF\x00"
                                                  "a\x30\x42",
                                                  6));
  // A character beyond U+FFFF becomes a surrogate pair, four bytes after the mark.
  EXPECT_EQ(From(QString::fromUtf8("😀"), TextEncoding::UTF16()), Bytes("\xFE\xFF\xD8\x3D\xDE\x00", 6));
  EXPECT_EQ(From(QString::fromUtf8("ｱ"), TextEncoding::MacJapanese()), QByteArray("\xB1"));
}

TEST(TextEncodingTest, MacJapaneseKeepsBackslashAndTildeAndReadsTheMacExtras) {
  EXPECT_EQ(From(QStringLiteral("C:\\a~b"), TextEncoding::MacJapanese()), QByteArray("C:\\a~b"));
  EXPECT_EQ(Read("C:\\a~b", TextEncoding::MacJapanese()), QStringLiteral("C:\\a~b"));
  // The single-byte extras, also next to two-byte characters, and 0x80 as a backslash.
  EXPECT_EQ(Read("\xA0\xFD\xFE\xFF\x80", TextEncoding::MacJapanese()), QString::fromUtf8("\u00A0©™…\\"));
  EXPECT_EQ(Read("\x82\xA0\xFD\x82\xA2\xFF", TextEncoding::MacJapanese()), QString::fromUtf8("あ©い…"));
  // 0x80 as the second byte of a pair belongs to the pair.
  EXPECT_EQ(Read("\x81\x80", TextEncoding::MacJapanese()), QString::fromUtf8("÷"));
  // CP932's own forms come first; the extras only for what CP932 lacks.
  EXPECT_EQ(From(QString::fromUtf8("\u00A0©™…"), TextEncoding::MacJapanese()), QByteArray("\xA0\xFD\xFE\x81\x63"));
}

TEST(TextEncodingTest, CharactersTheTargetCannotHoldAreReplaced) {
  const QString text = QString::fromUtf8("/a/€日😀");
  // Each unmappable character becomes a single '?', including the one outside the BMP, even though
  // it is two UTF-16 units.
  EXPECT_EQ(From(text, TextEncoding::MacJapanese()), QByteArray("/a/?\x93\xFA?"));
  EXPECT_EQ(From(text, TextEncoding::EUCJP()), QByteArray("/a/?\xC6\xFC?"));
  // ISO-2022-JP is checked by reading the bytes back rather than comparing them, so the escape
  // sequences around the kanji need not be spelled out.
  EXPECT_EQ(Read(From(text, TextEncoding::ISO2022JP()), TextEncoding::ISO2022JP()), QString::fromUtf8("/a/?日?"));
  // Half-width katakana has no place in ISO-2022-JP, so it is replaced as well.
  EXPECT_EQ(Read(From(QString::fromUtf8("ｱ"), TextEncoding::ISO2022JP()), TextEncoding::ISO2022JP()),
            QStringLiteral("?"));
}

TEST(TextEncodingTest, BytesThatDoNotDecodeAreReplacedAndReadLosslessly) {
  const struct {
    QByteArray bytes;
    TextEncoding encoding;
    QByteArray asUtf8;  // each undecodable stretch gives one U+FFFD
  } cases[] = {
      {"a\xC3", TextEncoding::UTF8(), "a\xEF\xBF\xBD"},
      {"\xED\xA0\x80x", TextEncoding::UTF8(), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"\xFF", TextEncoding::UTF8(), "\xEF\xBF\xBD"},
      {"\x82", TextEncoding::MacJapanese(), "\xEF\xBF\xBD"},
      {"\x82\xFD", TextEncoding::MacJapanese(), "\xEF\xBF\xBD\xC2\xA9"},
      {"\x81\x20z", TextEncoding::MacJapanese(), "\xEF\xBF\xBD z"},
      {"\xA4", TextEncoding::EUCJP(), "\xEF\xBF\xBD"},
      {"\xFF\xA4\xA2", TextEncoding::EUCJP(), "\xEF\xBF\xBD\xE3\x81\x82"},
      {"\x1B$B$", TextEncoding::ISO2022JP(), "\xEF\xBF\xBD"},
      {"\xFE\xFF\xD8\x00", TextEncoding::UTF16(), "\xEF\xBF\xBD"},
      {Bytes("\x00"
             "a\x00",
             3),
       TextEncoding::UTF16(), "a\xEF\xBF\xBD"},
  };
  // Each case is checked twice: conversion to UTF-8 gives the replacement characters, while
  // EncodeName applied to Read's text gives back the original bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertEncoding(c.bytes, c.encoding, TextEncoding::UTF8()), c.asUtf8) << c.bytes.toHex().constData();
    EXPECT_EQ(platform::EncodeName(Read(c.bytes, c.encoding)), c.bytes) << c.bytes.toHex().constData();
  }
  // When converting to another encoding, the undecodable byte comes out as '?' rather than U+FFFD.
  EXPECT_EQ(ConvertEncoding("a\xFF"
                            "b",
                            TextEncoding::UTF8(), TextEncoding::MacJapanese()),
            QByteArray("a?b"));
  // Random bytes through every decoder: no crash, no hang.
  QByteArray noise;
  // A fixed formula gives the same input on every run; for example, i = 1 gives 7919 & 0xFF = 239.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + i / 3) & 0xFF);
  for (const auto& [name, encoding] : kJapaneseEncodings) {
    // Only has_value is checked, so any decoded result passes.
    EXPECT_TRUE(ConvertEncoding(noise, encoding, TextEncoding::UTF16()).has_value()) << name;
  }
}

TEST(TextEncodingTest, Utf16ReadsItsByteOrderMarkAndIsBigEndianWithoutOne) {
  // The little-endian mark FF FE swaps the byte order; the big-endian mark and no mark at all both
  // read 30 42 as the same character.
  EXPECT_EQ(Read(Bytes("\xFF\xFE\x42\x30", 4), TextEncoding::UTF16()), QString::fromUtf8("あ"));
  EXPECT_EQ(Read(Bytes("\xFE\xFF\x30\x42", 4), TextEncoding::UTF16()), QString::fromUtf8("あ"));
  EXPECT_EQ(Read(Bytes("\x30\x42", 2), TextEncoding::UTF16()), QString::fromUtf8("あ"));
  // A UTF-8 byte-order mark is dropped from the text.
  EXPECT_EQ(Read("\xEF\xBB\xBF"
                 "abc",
                 TextEncoding::UTF8()),
            QStringLiteral("abc"));
}

TEST(TextEncodingTest, NoEncodingMeansNoConversionAndLosslessText) {
  // An empty TextEncoding on either side makes ConvertEncoding return no value.
  EXPECT_FALSE(ConvertEncoding("abc", TextEncoding(), TextEncoding::UTF8()));
  EXPECT_FALSE(ConvertEncoding("abc", TextEncoding::UTF8(), TextEncoding()));
  EXPECT_EQ(TextEncoding().InternetName(), QByteArray());
  const QByteArray bytes("\x93\xFA/\xC3\xA9");
  // Reading with no encoding gives exactly what DecodeName gives for the same bytes.
  EXPECT_EQ(Read(bytes, TextEncoding()), platform::DecodeName(bytes));
  EXPECT_EQ(TextEncoding::SystemDefault(), TextEncoding::UTF8());
}

TEST(TextEncodingTest, GuessesTheJapaneseEncodingFromTheBytes) {
  const QString kanaAndKanji = QString::fromUtf8("日本語のファイル");
  const struct {
    const char* label;
    QByteArray bytes;
    TextEncoding expected;
  } cases[] = {
      {"empty", QByteArray(), TextEncoding()},
      {"plain ASCII", "Library/Preferences", TextEncoding()},
      {"ASCII designation only", "\x1B(Babc", TextEncoding()},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "abc",
       TextEncoding::UTF8()},
      {"UTF-16 big-endian mark",
       Bytes("\xFE\xFF\x00"
             "a",
             4),
       TextEncoding::UTF16()},
      {"UTF-16 little-endian mark",
       Bytes("\xFF\xFE"
             "a\x00",
             4),
       TextEncoding::UTF16()},
      {"ISO-2022-JP", From(kanaAndKanji, TextEncoding::ISO2022JP()), TextEncoding::ISO2022JP()},
      {"UTF-8", kanaAndKanji.toUtf8(), TextEncoding::UTF8()},
      {"Mac Japanese", From(kanaAndKanji, TextEncoding::MacJapanese()), TextEncoding::MacJapanese()},
      {"Mac Japanese extras",
       "\xFD"
       "2001 \x93\xFA\x96\x7B\xFF",
       TextEncoding::MacJapanese()},
      {"half-width katakana", From(QString::fromUtf8("ｱﾌﾟﾘｹｰｼｮﾝ"), TextEncoding::MacJapanese()),
       TextEncoding::MacJapanese()},
      {"EUC-JP", From(kanaAndKanji, TextEncoding::EUCJP()), TextEncoding::EUCJP()},
      {"EUC-JP kanji only", From(QString::fromUtf8("日本語"), TextEncoding::EUCJP()), TextEncoding::EUCJP()},
      {"EUC-JP kana only", From(QString::fromUtf8("あいう"), TextEncoding::EUCJP()), TextEncoding::EUCJP()},
      {"nothing fits (EUC-JP reads 0x81 as a control)", "\x81\x20", TextEncoding()},
  };
  for (const auto& c : cases) {
    // Compares by InternetName, which is an empty array for the empty encoding. This is how the
    // plain ASCII cases, which single out no encoding, are expected to come back.
    EXPECT_EQ(GuessJapaneseEncoding(c.bytes).InternetName(), c.expected.InternetName()) << c.label;
  }
}
