#include <gtest/gtest.h>

#include <functional>

#include "collection/StoredPathFields.h"
#include "support/EnigmaEncode.h"
#include "support/PrefFiles.h"

using StoredPathFields::PathFields;
using testing_support::EncipheredPrefFile;
using testing_support::PlainPrefFile;
using testing_support::PrefBytes;
using testing_support::StoredPaths;

namespace {

const StoredPaths kPaths = {"/stored/17", "", "/stored/日本/19"};

std::optional<PathFields> ReadEnciphered(const QByteArray& data, int countedBlocks) {
  return StoredPathFields::ReadEnciphered(platform::BinaryInputStream(data), countedBlocks);
}

std::optional<PathFields> ReadPlain(const QByteArray& data, int textGroups) {
  return StoredPathFields::ReadPlain(platform::BinaryInputStream(data), textGroups);
}

// The four layouts the products write: enciphered with one or two counted blocks, plain with one or two groups.
struct Layout {
  const char* name;
  std::function<QByteArray(const std::vector<int>&, const StoredPaths&, int, bool)> write;
  std::function<std::optional<PathFields>(const QByteArray&)> read;
  std::vector<int> counts;
};

std::vector<Layout> Layouts() {
  return {
      {"enciphered, one block", EncipheredPrefFile, [](const QByteArray& d) { return ReadEnciphered(d, 1); }, {2}},
      {"enciphered, two blocks", EncipheredPrefFile, [](const QByteArray& d) { return ReadEnciphered(d, 2); }, {3, 0}},
      {"plain, one group", PlainPrefFile, [](const QByteArray& d) { return ReadPlain(d, 1); }, {2}},
      {"plain, two groups", PlainPrefFile, [](const QByteArray& d) { return ReadPlain(d, 2); }, {3, 0}},
  };
}

PathFields Expected(const StoredPaths& paths) { return {paths[0], paths[1], paths[2]}; }

// A file with bytes put in after its first value (a length byte and that many bytes).
QByteArray AfterFirstValue(const QByteArray& file, const QByteArray& inserted) {
  const qsizetype first = 1 + static_cast<unsigned char>(file[0]);
  return file.left(first) + inserted + file.mid(first);
}

TEST(StoredPathFieldsTest, EachLayoutGivesItsPathFieldsAndReadsEveryField) {
  for (const Layout& layout : Layouts()) {
    for (const int fieldCount : {20, 25}) {
      const auto fields = layout.read(layout.write(layout.counts, kPaths, fieldCount, false));
      ASSERT_TRUE(fields) << layout.name << " " << fieldCount;
      EXPECT_EQ(*fields, Expected(kPaths)) << layout.name;
    }
    EXPECT_FALSE(layout.read(layout.write(layout.counts, kPaths, 19, false))) << layout.name;
  }
}

TEST(StoredPathFieldsTest, AFileCutShortAnywhereGivesNothing) {
  for (const Layout& layout : Layouts()) {
    const QByteArray whole = layout.write(layout.counts, kPaths, 20, false);
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
      EXPECT_FALSE(layout.read(whole.left(cut))) << layout.name << " cut at " << cut;
    }
  }
}

TEST(StoredPathFieldsTest, TheOtherByteOrderReadsNothingAndCrashesNothing) {
  for (const Layout& layout : Layouts()) {
    EXPECT_FALSE(layout.read(layout.write(layout.counts, kPaths, 20, true))) << layout.name;
  }
}

// Counts and lengths that the data cannot hold end the reading at the end of the data: a count in the billions
// costs one pass over a few bytes.
TEST(StoredPathFieldsTest, CountsAndLengthsBeyondTheDataStopAtItsEnd) {
  const auto fieldsUpTo17 = [](PrefBytes& file) {
    for (int field = 0; field < 17; ++field) file.Value("f");
  };
  struct Case {
    const char* name;
    QByteArray data;
    int groups;
    bool enciphered;
  };
  const Case cases[] = {
      {"block count in the billions", PrefBytes().Value("x").Value("2000000000").Value("a").Value("b").Bytes(), 1,
       true},
      {"field count in the billions", PrefBytes().Value("x").Value("0").Value("3000000000").Value("a").Bytes(), 1,
       true},
      {"negative path length",
       [&] {
         PrefBytes file;
         file.Value("x").Value("0").Value("20");
         fieldsUpTo17(file);
         return file.Int32(-1).Raw(testing_support::EnigmaEncode("/a", "9w")).Bytes();
       }(),
       1, true},
      {"huge path length",
       [&] {
         PrefBytes file;
         file.Value("x").Value("0").Value("20");
         fieldsUpTo17(file);
         return file.Int32(0x7FFFFFFF).Raw(testing_support::EnigmaEncode("/a", "9w")).Bytes();
       }(),
       1, true},
      {"plain count in the billions", PrefBytes().Short("x").Int32(0x7FFFFFFF).Short("a").Bytes(), 1, false},
      {"plain field count in the billions", PrefBytes().Short("x").Int32(0).Int32(0x7FFFFFFF).Short("a").Bytes(), 1,
       false},
      {"plain negative path length",
       [] {
         PrefBytes file;
         file.Short("x").Int32(0).Int32(20);
         for (int field = 0; field < 17; ++field) file.Short("f");
         return file.Int32(-7).Raw("/a").Bytes();
       }(),
       1, false},
  };
  for (const Case& c : cases) {
    const auto fields = c.enciphered ? ReadEnciphered(c.data, c.groups) : ReadPlain(c.data, c.groups);
    EXPECT_FALSE(fields) << c.name;
  }
}

TEST(StoredPathFieldsTest, ACountBelowOneOrNoNumberIsAnEmptyBlock) {
  // Negative and unreadable counts pass nothing over: the next value read is already the field count.
  for (const QByteArray& count : {QByteArray("-4"), QByteArray("many"), QByteArray("")}) {
    const auto fields =
        ReadEnciphered(AfterFirstValue(EncipheredPrefFile({}, kPaths), PrefBytes().Value(count).Bytes()), 1);
    ASSERT_TRUE(fields) << count.constData();
    EXPECT_EQ(*fields, Expected(kPaths));
  }
  EXPECT_TRUE(ReadPlain(AfterFirstValue(PlainPrefFile({}, kPaths), PrefBytes().Int32(-4).Bytes()), 1));
}

// A value that does not decipher whole is no value: a damaged path field holds none (the reader reports it as
// a path it cannot resolve), and a damaged count ends the reading, since every value after it would be read
// out of step. Values that are passed over unread may be damaged.
TEST(StoredPathFieldsTest, DamagedCiphertextGivesNoPathAndNoCount) {
  const QByteArray path = "/docs/folder";
  const QByteArray cipher = testing_support::EnigmaEncode(path, "9w");
  const auto withFields = [&](const QByteArray& stored17, const QByteArray& stored19) {
    PrefBytes file;
    file.Value("x").Value("0").Value("20");
    for (int field = 0; field < 17; ++field) file.Raw("\x02\x01\x01");  // values nobody reads, damaged
    return file.Long(stored17).Long({}).Long(stored19).Bytes();
  };
  const QByteArray damaged[] = {
      cipher + cipher.left(1),                    // an odd last byte
      cipher.left(12) + '\x01' + cipher.mid(13),  // a byte that is no symbol
      "\x01\x02\x03\x04",                         // nothing but bytes that are no symbols
      cipher + "FF",                              // a pair that gives no byte
  };
  for (const QByteArray& stored : damaged) {
    const auto fields = ReadEnciphered(withFields(cipher, stored), 1);
    ASSERT_TRUE(fields) << stored.toHex().toStdString();
    EXPECT_EQ(*fields, (PathFields{path, QByteArray(), std::nullopt})) << stored.toHex().toStdString();
    const auto first = ReadEnciphered(withFields(stored, cipher), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (PathFields{std::nullopt, QByteArray(), path}));
  }
  // An empty stored field deciphers whole, to nothing.
  EXPECT_EQ(*ReadEnciphered(withFields({}, cipher), 1), (PathFields{QByteArray(), QByteArray(), path}));

  // A count of "2" with a damaged tail: read as 2 it would take the field count for a passed-over value.
  for (const QByteArray& count :
       {testing_support::EnigmaEncode("2", "9w") + "R", testing_support::EnigmaEncode("2", "9w") + "\x01z",
        testing_support::EnigmaEncode("2", "9w") + "FF"}) {
    const QByteArray file =
        AfterFirstValue(EncipheredPrefFile({}, kPaths), PrefBytes().Short(count).Value("a").Value("b").Bytes());
    EXPECT_FALSE(ReadEnciphered(file, 1)) << count.toStdString();
    const QByteArray sound =
        AfterFirstValue(EncipheredPrefFile({}, kPaths),
                        PrefBytes().Short(testing_support::EnigmaEncode("2", "9w")).Value("a").Value("b").Bytes());
    EXPECT_EQ(ReadEnciphered(sound, 1), Expected(kPaths));
  }
}

TEST(StoredPathFieldsTest, ANumberIsTheDecimalAtTheStartOfTheValue) {
  const std::pair<QByteArray, qint64> cases[] = {
      {"3", 3}, {" 7.9", 7}, {"+12x", 12}, {"-2", -2}, {"x3", 0}, {"", 0}, {"99999999999999999999", 2147483647},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(StoredPathFields::NumberOf(text), number) << text.constData();
}

}  // namespace
