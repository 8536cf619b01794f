// The autosave of a toolbar's configuration in the program's preference file.

#include <gtest/gtest.h>

#include <QFile>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/toolbar/ToolbarAutosave.h"
#include "support/TempTree.h"

namespace {

// Builds a binary property list object by object: one-byte markers, two-byte refs, three-byte offsets.
class BinaryPlist {
 public:
  // Marker puts the byte count in the low nibble, so "A" becomes the two bytes 0x51 'A'. The
  // returned number is the object's index, which later objects use as their reference to it.
  std::uint32_t Text(const QByteArray& ascii) { return Add(Marker(0x50, ascii.size()) + ascii); }
  // Only the low byte of value is stored, so this holds small non-negative numbers such as the
  // display modes used here.
  std::uint32_t Integer(int value) { return Add(QByteArray("\x10", 1) + static_cast<char>(value)); }
  // An array is a marker carrying the item count followed by one two-byte reference per item. The
  // items must already have been added, since references are indices returned earlier.
  std::uint32_t Array(const std::vector<std::uint32_t>& items) {
    QByteArray object = Marker(0xA0, static_cast<qsizetype>(items.size()));
    for (const std::uint32_t item : items) object += Ref(item);
    return Add(object);
  }
  // All keys come first, then all values in the same order, so entry i's key ref and value ref sit
  // entries.size() refs apart.
  std::uint32_t Dictionary(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    QByteArray object = Marker(0xD0, static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) object += Ref(entry.first);
    for (const auto& entry : entries) object += Ref(entry.second);
    return Add(object);
  }

  // Objects are laid out in the order they were added, each offset measured from the start of the
  // file, so the first object sits at 8, right after the header. The offset table follows the last
  // object, then a 32-byte trailer: six zero bytes, the offset width 3, the ref width 2, then the
  // object count, the top object's index and the table's offset, eight bytes each.
  QByteArray Bytes(std::uint32_t top) const {
    QByteArray bytes = "bplist00";
    QByteArray table;
    for (const QByteArray& object : objects_) {
      table += BigEndian(static_cast<quint64>(bytes.size()), 3);
      bytes += object;
    }
    const auto tableAt = static_cast<quint64>(bytes.size());
    return bytes + table + QByteArray(6, '\0') + '\x03' + '\x02' + BigEndian(objects_.size(), 8) + BigEndian(top, 8) +
           BigEndian(tableAt, 8);
  }

 private:
  // Writes the lowest byte last and drops bits beyond width, so BigEndian(0x0102, 3) gives 00 01
  // 02.
  static QByteArray BigEndian(quint64 value, int width) {
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
    return bytes;
  }
  static QByteArray Ref(std::uint32_t object) { return BigEndian(object, 2); }
  // A count under 15 shares the marker byte with the kind. A larger count sets all low bits, then
  // adds a marker byte and a two-byte count, so 20 array items give 0xAF 0x11 0x00 0x14.
  static QByteArray Marker(int kind, qsizetype count) {
    if (count < 15) return QByteArray(1, static_cast<char>(kind | count));
    return QByteArray(1, static_cast<char>(kind | 0x0F)) + '\x11' + BigEndian(static_cast<quint64>(count), 2);
  }
  // The index returned is both the object's reference and its slot in the offset table.
  std::uint32_t Add(const QByteArray& object) {
    objects_.push_back(object);
    return static_cast<std::uint32_t>(objects_.size() - 1);
  }

  std::vector<QByteArray> objects_;
};

class AutosaveTest : public ::testing::Test {
 protected:
  // tree_ is declared before home_, so the temporary tree exists before the home is pointed into
  // it, and it outlives the home on teardown.
  AutosaveTest() : home_(tree_) {}

  // ReadPreferences goes through the path the code under test resolves, while WritePreferences
  // names the file under the tree's home directly, so the round trips check that both meet.
  QString PreferencePath() const { return platform::ApplicationPreferencesFile()->NativePath(); }
  void WritePreferences(const QByteArray& content) const {
    tree_.File(QStringLiteral("home/Library/Preferences/com.TAVONSoftwareJP.Uninstaller.plist"), content);
  }
  // A missing or unreadable file reads as empty bytes, so the content checks fail instead of the
  // test crashing.
  QByteArray ReadPreferences() const {
    QFile file(PreferencePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
};

TEST_F(AutosaveTest, ConfigurationRoundTripsAndKeepsOnlyToolbarConfigurations) {
  // With no preference file yet, reading finds no configuration.
  EXPECT_FALSE(platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar")));
  // The file holds a foreign top-level key and a foreign key inside the second toolbar's
  // configuration, and neither may survive the write.
  WritePreferences(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Other</key><string>dropped</string>"
      "<key>NSToolbar Configuration Second</key><dict><key>TB Display Mode</key><integer>3</integer>"
      "<key>Extra</key><string>dropped</string></dict></dict></plist>");
  // The ampersand, angle brackets and quotes must be escaped in XML and still read back unchanged.
  const platform::ToolbarConfiguration saved{
      2, QStringList{QStringLiteral("My Save Toolbar Item"), QStringLiteral("A&B <\"x\">")}};
  ASSERT_TRUE(platform::WriteToolbarConfiguration(QStringLiteral("MySampleToolbar"), saved));
  EXPECT_EQ(platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar")), saved);
  // The other toolbar keeps its display mode through the write. It had no identifier list, so none
  // is read back.
  EXPECT_EQ(platform::ReadToolbarConfiguration(QStringLiteral("Second")), (platform::ToolbarConfiguration{3, {}}));
  EXPECT_FALSE(platform::ReadToolbarConfiguration(QStringLiteral("OtherToolbar")));
  const QByteArray text = ReadPreferences();
  EXPECT_FALSE(text.contains("dropped"));
  EXPECT_TRUE(text.contains("<key>NSToolbar Configuration MySampleToolbar</key>"));
}

// A nesting far deeper than the toolbar's own shape, hidden inside its configuration: the reader takes the
// toolbar's values, and the next write leaves a file of those values only.
TEST_F(AutosaveTest, DeepNestingIsNeitherFollowedNorWrittenBack) {
  // Each level costs two bytes of array plus three of offset table. 35000 levels make about 175000
  // bytes, under the 256 KiB checked below and within the 65536 objects that two-byte refs can
  // name.
  const int depth = 35000;
  BinaryPlist binary;
  const auto deepest = binary.Array({});
  std::uint32_t nested = deepest;
  // Each level wraps the one before, so nested ends as the outermost of depth arrays.
  for (int level = 1; level < depth; ++level) nested = binary.Array({nested});
  // The deep array sits between the two strings, and the expected read keeps only "A" and "B".
  const auto identifiers = binary.Array({binary.Text("A"), nested, binary.Text("B")});
  const auto configuration = binary.Dictionary({{binary.Text("TB Display Mode"), binary.Integer(2)},
                                                {binary.Text("TB Item Identifiers"), identifiers},
                                                {binary.Text("Deep"), nested}});
  // The same deep value is referenced from three places, both inside and outside the toolbar's
  // configuration.
  const auto root = binary.Dictionary(
      {{binary.Text("NSToolbar Configuration MySampleToolbar"), configuration}, {binary.Text("Foreign"), nested}});
  // 12000 opening and 12000 closing tags come to 180000 bytes of nesting.
  const QByteArray deepXml = QByteArray("<array>").repeated(12000) + QByteArray("</array>").repeated(12000);
  const QByteArray files[] = {
      binary.Bytes(root),
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Foreign</key><array><array/></array>"
      "<key>NSToolbar Configuration MySampleToolbar</key><dict><key>Deep</key>" +
          deepXml +
          "<key>TB Display Mode</key><integer>2</integer><key>TB Item Identifiers</key><array><string>A</string>"
          "<array><array><string>C</string></array></array><string>B</string></array></dict></dict></plist>",
  };
  const platform::ToolbarConfiguration read{2, QStringList{QStringLiteral("A"), QStringLiteral("B")}};
  const platform::ToolbarConfiguration changed{1, QStringList{QStringLiteral("B")}};
  for (const QByteArray& file : files) {
    ASSERT_LT(file.size(), 256 * 1024);
    WritePreferences(file);
    EXPECT_EQ(platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar")), read);
    ASSERT_TRUE(platform::WriteToolbarConfiguration(QStringLiteral("MySampleToolbar"), changed));
    EXPECT_EQ(platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar")), changed);
    const QByteArray written = ReadPreferences();
    // The rewrite holds only the changed configuration, so it stays small, and none of the deep or
    // foreign content comes back.
    EXPECT_LT(written.size(), 1024);
    EXPECT_FALSE(written.contains("Deep") || written.contains("Foreign") || written.contains("<array><array>"));
  }
}

// Binary files are read through their offset table; one whose table or objects lie outside it is not ours.
TEST_F(AutosaveTest, BrokenBinaryFilesAreUnusable) {
  BinaryPlist binary;
  const auto root = binary.Dictionary({{binary.Text("NSToolbar Configuration MySampleToolbar"),
                                        binary.Dictionary({{binary.Text("TB Display Mode"), binary.Integer(1)}})}});
  // good parses to mode 1 with no identifier list. Each broken copy below differs from it in a
  // single place.
  const QByteArray good = binary.Bytes(root);
  ASSERT_EQ(platform::ParseToolbarConfiguration(good, QStringLiteral("MySampleToolbar")),
            (platform::ToolbarConfiguration{1, std::nullopt}));
  QByteArray topOutside = good;
  // The trailer ends with count, top index and table offset, eight bytes each. Byte size-9 is the
  // lowest byte of the top index, so the index becomes 127 while the file holds five objects.
  topOutside[topOutside.size() - 9] = '\x7f';
  QByteArray tableOutside = good;
  // Byte size-2 is the second lowest byte of the table offset, so the offset grows by 0x7F00 =
  // 32512 and points past the end of the file.
  tableOutside[tableOutside.size() - 2] = '\x7f';
  // The root dictionary is the last object, just before the offset table: a marker and two refs.
  const qsizetype tableAt = static_cast<uchar>(good[good.size() - 1]) | static_cast<uchar>(good[good.size() - 2]) << 8;
  QByteArray refOutside = good;
  // The root's marker is at tableAt-5, so tableAt-4 is the high byte of its key ref. The ref then
  // names an object near 0x7F00, which does not exist.
  refOutside[tableAt - 4] = '\x7f';
  // Dropping the last byte shortens the 32-byte trailer, so it is read from the wrong place. Each
  // of these copies is refused by both the reader and the updater.
  for (const QByteArray& bad : {good.left(good.size() - 1), topOutside, tableOutside}) {
    EXPECT_FALSE(platform::ParseToolbarConfiguration(bad, QStringLiteral("MySampleToolbar")));
    EXPECT_FALSE(platform::UpdatedToolbarPreferences(bad, QStringLiteral("MySampleToolbar"), {1, {}}));
  }
  EXPECT_FALSE(platform::ParseToolbarConfiguration(refOutside, QStringLiteral("MySampleToolbar")));
}

TEST_F(AutosaveTest, HostileFilesAreIgnoredAndNotOverwritten) {
  const QByteArray head =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
      "<key>NSToolbar Configuration MySampleToolbar</key><dict>";
  const QByteArray tail = "</dict></dict></plist>";
  struct Case {
    const char* what;
    QByteArray content;
  };
  const Case unusable[] = {
      {"garbage", QByteArray("\x00\x01garbage", 9)},
      {"an array at the root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
      {"truncated", head},
      {"binary header only", "bplist00"},
      {"too large", head + QByteArray(300 * 1024, ' ') + tail},
      {"deeply nested", "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(12000) +
                            QByteArray("</array>").repeated(12000) + "</plist>"},
  };
  // Each unusable file must be neither read nor replaced: after the failed write, its bytes are
  // exactly as they were written.
  for (const Case& bad : unusable) {
    WritePreferences(bad.content);
    EXPECT_FALSE(platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar"))) << bad.what;
    EXPECT_FALSE(platform::WriteToolbarConfiguration(QStringLiteral("MySampleToolbar"), {1, QStringList{}}))
        << bad.what;
    EXPECT_EQ(ReadPreferences(), bad.content) << bad.what;
  }

  // Values of the wrong kind are left out; a list reads no further than its cap.
  WritePreferences(head + "<key>TB Display Mode</key><integer>9</integer><key>TB Item Identifiers</key><array>" +
                   "<integer>1</integer><string></string><string>ok</string>" +
                   QByteArray("<string>x</string>").repeated(100) + "</array>" + tail);
  // The 9 comes back as no display mode, and the integer and the empty string are left out of the
  // list, so "ok" is first.
  const auto read = platform::ReadToolbarConfiguration(QStringLiteral("MySampleToolbar"));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->displayMode);
  ASSERT_TRUE(read->itemIdentifiers);
  EXPECT_EQ(read->itemIdentifiers->value(0), QStringLiteral("ok"));
  // Of the 102 entries written, 62 are kept.
  EXPECT_EQ(read->itemIdentifiers->size(), 62);

  // A link is not followed, whether reading or writing.
  QFile::remove(PreferencePath());
  // The real file lies elsewhere, and the preference path becomes a link to it.
  const QString target = tree_.File(QStringLiteral("elsewhere.plist"), head + tail);
  tree_.Link(QStringLiteral("home/Library/Preferences/com.TAVONSoftwareJP.Uninstaller.plist"), target);
  // Writing through the link fails, and the target's bytes are left unchanged.
  EXPECT_FALSE(platform::WriteToolbarConfiguration(QStringLiteral("MySampleToolbar"), {1, QStringList{}}));
  QFile elsewhere(target);
  ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
  EXPECT_EQ(elsewhere.readAll(), head + tail);
}

}  // namespace
