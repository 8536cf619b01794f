/*
 * Tests TextEnco's conversions between named encodings. gEncTextEtc converts an EncText from a
 * named source to a named target, and gEncText also guesses the source when it is named auto.
 * gEncTextGetEnc names the encoding it guesses, and gEncDefUTF8 relabels bytes as UTF-8. Expected
 * values come from In, which converts one fixed text with ConvertEncoding, and ExpectSame compares
 * both the bytes and the declared encoding.
 */
#include <gtest/gtest.h>

#include "platform/system/FolderItem.h"
#include "shared/TextEnco.h"

using platform::ConvertEncoding;
using platform::EncText;
using platform::TextEncoding;

namespace {

// Holds Japanese characters so the Japanese encodings have non-ASCII text to carry.
const QString kText = QString::fromUtf8("C:\\書類~日本語");

EncText Utf8Text() { return EncText::FromString(kText); }

EncText In(const TextEncoding& encoding) {
  // .value() requires ConvertEncoding to succeed for every encoding these tests pass in.
  return {ConvertEncoding(kText.toUtf8(), TextEncoding::UTF8(), encoding).value(), encoding};
}

void ExpectSame(const EncText& actual, const EncText& expected) {
  EXPECT_EQ(actual.bytes, expected.bytes);
  EXPECT_EQ(actual.encoding, expected.encoding);
}

}  // namespace

TEST(TextEncoTest, NamesGiveTheirEncodingsWithoutRegardToCase) {
  const struct {
    QString name;
    TextEncoding encoding;
  } cases[] = {
      {QStringLiteral("Shift-JIS"), TextEncoding::MacJapanese()},
      {QStringLiteral("shift-jis"), TextEncoding::MacJapanese()},
      {QStringLiteral("UTF-16"), TextEncoding::UTF16()},
      {QStringLiteral("utf-16"), TextEncoding::UTF16()},
      {QStringLiteral("EUC"), TextEncoding::EUCJP()},
      {QStringLiteral("euc"), TextEncoding::EUCJP()},
      {QStringLiteral("JIS"), TextEncoding::ISO2022JP()},
      {QStringLiteral("Jis"), TextEncoding::ISO2022JP()},
  };
  for (const auto& c : cases) {
    // Converts to the named encoding and then back again, so each name must work both as a target
    // and as a source.
    const EncText there = TextEnco::gEncTextEtc(Utf8Text(), QStringLiteral("UTF-8"), c.name);
    ExpectSame(there, In(c.encoding));
    ExpectSame(TextEnco::gEncTextEtc(there, c.name, QStringLiteral("utf-8")), Utf8Text());
  }
}

TEST(TextEncoTest, EqualInternetNamesAnswerTheTextUntouched) {
  // Bytes that are not even UTF-8, declared in some other encoding: nothing may change them.
  const EncText odd{QByteArray("\x82\xA0\xFF"), TextEncoding::EUCJP()};
  // All 36 source and target pairs from this list, the empty name included, must return the bytes
  // unchanged.
  const QString defaultNames[] = {QStringLiteral("UTF-8"), QString::fromUtf8("デフォルト"),
                                  QStringLiteral("Auto"),  QString(),
                                  QStringLiteral("SJIS"),  QStringLiteral("EUC-JP")};
  for (const QString& source : defaultNames) {
    for (const QString& target : defaultNames) {
      ExpectSame(TextEnco::gEncTextEtc(odd, source, target), odd);
    }
  }
  // Names that differ only in case also count as equal.
  ExpectSame(TextEnco::gEncTextEtc(odd, QStringLiteral("Shift-JIS"), QStringLiteral("shift-JIS")), odd);
}

TEST(TextEncoTest, NamesOutsideTheTableStandForTheDefaultEncoding) {
  const EncText sjis = In(TextEncoding::MacJapanese());
  // Latin-1 is missing from the table and acts as the default, so Shift-JIS input comes out as the
  // same UTF-8 text.
  for (const QString& target : {QStringLiteral("Auto"), QString(), QStringLiteral("Latin-1")}) {
    const EncText converted = TextEnco::gEncTextEtc(sjis, QStringLiteral("Shift-JIS"), target);
    ExpectSame(converted, Utf8Text());
    EXPECT_EQ(converted.ToString(), kText);
  }
  // In gEncTextEtc, Auto as a source stands for the default and is not guessed.
  ExpectSame(TextEnco::gEncTextEtc(Utf8Text(), QStringLiteral("Auto"), QStringLiteral("EUC")),
             In(TextEncoding::EUCJP()));
}

TEST(TextEncoTest, AutoGuessesTheSourceOnlyInGEncText) {
  // Here the source is guessed from the bytes: first as Shift-JIS, then as UTF-16.
  ExpectSame(TextEnco::gEncText(In(TextEncoding::MacJapanese()), QStringLiteral("auto"), QStringLiteral("UTF-8")),
             Utf8Text());
  ExpectSame(TextEnco::gEncText(In(TextEncoding::UTF16()), QStringLiteral("Auto"), QStringLiteral("Shift-JIS")),
             In(TextEncoding::MacJapanese()));
  // EUC-JP is guessed as the default encoding, so it reaches UTF-8 untouched.
  const EncText euc = In(TextEncoding::EUCJP());
  ExpectSame(TextEnco::gEncText(euc, QStringLiteral("Auto"), QStringLiteral("UTF-8")), euc);
}

TEST(TextEncoTest, GuessedNamesAreOnlyTheFourItCanAnswer) {
  const struct {
    EncText text;
    QString expected;
  } cases[] = {
      {In(TextEncoding::MacJapanese()), QStringLiteral("Shift-JIS")},
      {In(TextEncoding::UTF16()), QStringLiteral("UTF-16")},
      {Utf8Text(), QStringLiteral("UTF-8")},
      {In(TextEncoding::EUCJP()), QString::fromUtf8("デフォルト")},
      {In(TextEncoding::ISO2022JP()), QString::fromUtf8("デフォルト")},
      {EncText{QByteArray(), TextEncoding()}, QString::fromUtf8("デフォルト")},
      {EncText::FromString(QStringLiteral("ascii")), QString::fromUtf8("デフォルト")},
  };
  // Only Shift-JIS, UTF-16 and UTF-8 are answered by name. EUC-JP, ISO-2022-JP, empty bytes and
  // plain ASCII all give the default name. On failure the hex of the bytes is printed.
  for (const auto& c : cases)
    EXPECT_EQ(TextEnco::gEncTextGetEnc(c.text), c.expected) << c.text.bytes.toHex().constData();
}

TEST(TextEncoTest, DefUtf8DeclaresUtf8WithoutTouchingTheBytes) {
  const EncText odd{QByteArray("\x93\xFA/\xFF"), TextEncoding::MacJapanese()};
  const EncText marked = TextEnco::gEncDefUTF8(odd);
  ExpectSame(marked, EncText{odd.bytes, TextEncoding::UTF8()});
  // The bytes are not valid UTF-8, yet EncodeName of the relabelled text gives them back exactly.
  EXPECT_EQ(platform::EncodeName(marked.ToString()), odd.bytes);
}
