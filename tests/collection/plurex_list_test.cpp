#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <functional>

#include "collection/PrefListValue.h"
#include "collection/ScratchCopy.h"
#include "collection/Thread1.h"
#include "mainwindow/WindowTestSupport.h"
#include "support/PrefFiles.h"
#include "support/TempTree.h"

using testing_support::TempTree;

namespace {

const QString kListName = QStringLiteral("com.TAVONSoftwareJP.KwilletPlurex.plist");

void AppendBigEndian(QByteArray& out, quint64 value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The marker of an object with a count, and the count: in the marker when small, else as a following integer.
QByteArray Counted(unsigned kind, quint64 count) {
  QByteArray marker(1, static_cast<char>(kind << 4 | std::min<quint64>(count, 15)));
  if (count >= 15) {
    marker += '\x12';
    AppendBigEndian(marker, count, 4);
  }
  return marker;
}

QByteArray Ascii(const QByteArray& text) { return Counted(0x5, static_cast<quint64>(text.size())) + text; }

QByteArray Array(const std::vector<quint32>& references) {
  QByteArray array = Counted(0xA, references.size());
  for (const quint32 reference : references) AppendBigEndian(array, reference, 4);
  return array;
}

QByteArray Dict(const std::vector<quint32>& keys, const std::vector<quint32>& values) {
  QByteArray dict = Counted(0xD, keys.size());
  for (const quint32 reference : keys) AppendBigEndian(dict, reference, 4);
  for (const quint32 reference : values) AppendBigEndian(dict, reference, 4);
  return dict;
}

// A binary property list of encoded objects, the first being the top one.
QByteArray BinaryList(const std::vector<QByteArray>& objects) {
  QByteArray list = "bplist00";
  std::vector<quint64> offsets;
  for (const QByteArray& object : objects) {
    offsets.push_back(static_cast<quint64>(list.size()));
    list += object;
  }
  const auto table = static_cast<quint64>(list.size());
  for (const quint64 offset : offsets) AppendBigEndian(list, offset, 4);
  list += QByteArray(6, '\0');
  list += "\x04\x04";
  AppendBigEndian(list, objects.size(), 8);
  AppendBigEndian(list, 0, 8);
  AppendBigEndian(list, table, 8);
  return list;
}

// The document folder under the key, beside a value made of `levels` arrays (object 4 on), each holding
// `width` references to the next, down to a string: nested as deep as there are levels, and, with a width
// above one, a few bytes that stand for width^levels strings.
QByteArray ListWithNestedValue(const QString& folderURL, quint32 levels, quint32 width) {
  std::vector<QByteArray> objects{Dict({1, 3}, {2, 4}), Ascii("prefFolderPath"), Ascii(folderURL.toUtf8()),
                                  Ascii("nested")};
  for (quint32 level = 0; level < levels; ++level) objects.push_back(Array(std::vector<quint32>(width, 5 + level)));
  objects.push_back(Ascii("leaf"));
  return BinaryList(objects);
}

class PlurexListTest : public ::testing::Test {
 protected:
  PlurexListTest() { worker->pWin1 = window.Get(); }

  // The per-user temporary folder under TMPDIR, and the scratch folder in it.
  QString Scratch() const {
    return tree.Path(QStringLiteral("tmp/tavon-uninstaller-%1/TAVON Uninstaller").arg(::getuid()));
  }
  QString Copy() const { return Scratch() + QLatin1Char('/') + kListName; }
  void WriteList(const QByteArray& bytes) const {
    tree.File(QStringLiteral("home/Library/Preferences/") + kListName, bytes);
  }
  // A path below the tree's root, as the tree's builders take it.
  QString Rel(const QString& path) const { return path.mid(tree.Root().size() + 1); }
  QString FolderURL(const QString& path) const { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

  TempTree tree;
  testing_support::ScopedHome home{tree};
  window_test::FreshWindow window;
  std::shared_ptr<Thread1> worker = std::make_shared<Thread1>();
};

TEST_F(PlurexListTest, WithoutTheListNothingIsAddedAndThePrivateScratchFolderIsMade) {
  EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("4:")), QStringLiteral("4:"));
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(Scratch()).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PlurexListTest, TheFolderOfTheBinaryListIsListedOnceEvenWithAnAmpersandInItsName) {
  const QString docs = tree.Folder(QStringLiteral("書類/A & B <1>"));
  WriteList(testing_support::PlurexPreferenceList(FolderURL(docs)));
  EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("0:")), QStringLiteral("0:0:"));
  ASSERT_EQ(window->pFI.size(), 1u);
  EXPECT_EQ(window->pFI[0].Item(QStringLiteral("item"))->NativePath(), docs);
  EXPECT_EQ(window->pFI[0].Text(QStringLiteral("kind")), QStringLiteral("DD"));
  EXPECT_TRUE(QDir(Scratch()).isEmpty());

  EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("0:")), QStringLiteral("0:"));
  EXPECT_EQ(window->pFI.size(), 1u);
}

TEST_F(PlurexListTest, AnXmlListWithTheKeyAndTheValueOnOneLineIsLaidOutAnew) {
  const QString docs = tree.Folder(QStringLiteral("docs"));
  WriteList(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>prefFolderPath</key>"
      "<string>" +
      FolderURL(docs).toUtf8() + "</string></dict></plist>\n");
  EXPECT_EQ(worker->GetItemDocDQltPx(QString()), QStringLiteral("0:"));
  ASSERT_EQ(window->pFI.size(), 1u);
  EXPECT_EQ(window->pFI[0].Item(QStringLiteral("item"))->NativePath(), docs);
  EXPECT_TRUE(QDir(Scratch()).isEmpty());
}

// Lists that would nest the parser out of its stack, convert for half a minute into hundreds of megabytes, or
// stand a few bytes for billions of strings. Each conversion is cut off by one of its bounds (the time bound
// set short so as not to wait for the machine), and its partial output is gone with it.
TEST_F(PlurexListTest, AListBeyondTheConvertersBoundsGivesNothingAndLeavesNothingBehind) {
  const QString docs = FolderURL(tree.Folder(QStringLiteral("docs")));
  {
    const ScratchCopy::ScopedConversionLimits limits({.time = std::chrono::seconds(1)});
    const struct {
      const char* name;
      QByteArray list;
    } cases[] = {
        {"deep XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" +
                         QByteArray("<array>").repeated(60'000) + QByteArray("</array>").repeated(60'000) +
                         "\n</plist>\n"},
        {"deep binary", ListWithNestedValue(docs, 20'000, 1)},
        {"shared references", ListWithNestedValue(docs, 5, 100)},
    };
    for (const auto& c : cases) {
      WriteList(c.list);
      EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("2:")), QStringLiteral("2:")) << c.name;
      EXPECT_TRUE(QDir(Scratch()).isEmpty()) << c.name;
    }
  }
  EXPECT_TRUE(window->pFI.empty());

  // The same lists, shallow, are ordinary ones under the usual bounds, however slowly the machine runs.
  WriteList(ListWithNestedValue(docs, 3, 2));
  EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("2:")), QStringLiteral("2:0:"));
}

TEST(ScratchCopyTest, TheConvertersOutputStopsAtItsBound) {
  TempTree tree;
  const QString path =
      tree.File(QStringLiteral("list.plist"), testing_support::PlurexPreferenceList(QStringLiteral("file:///a/")));
  const auto file = platform::FolderItem::FromNativePath(path);
  ASSERT_TRUE(file);
  {
    const ScratchCopy::ScopedConversionLimits limits({.outputBytes = 64});
    EXPECT_FALSE(ScratchCopy::ConvertToXml(*file));
    EXPECT_LE(QFileInfo(path).size(), 64);
  }
  tree.File(QStringLiteral("list.plist"), testing_support::PlurexPreferenceList(QStringLiteral("file:///a/")));
  EXPECT_TRUE(ScratchCopy::ConvertToXml(*file));
  QFile converted(path);
  ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
  EXPECT_TRUE(converted.readAll().contains("\t<key>prefFolderPath</key>\n\t<string>file:///a/</string>\n"));
}

TEST_F(PlurexListTest, OnlyAFileOrALinkOfTheCopysNameIsReplacedAndNothingIsWrittenThroughALink) {
  const QString docs = tree.Folder(QStringLiteral("docs"));
  WriteList(testing_support::PlurexPreferenceList(FolderURL(docs)));
  const QString outside = tree.File(QStringLiteral("outside.txt"), "keep");

  worker->GetItemDocDQltPx(QString());  // makes the scratch folder
  for (const auto& plant : std::vector<std::function<void()>>{
           [&] { tree.File(Rel(Copy()), "stale"); },
           [&] { QFile::link(outside, Copy()); },
       }) {
    QFile::remove(Copy());
    window->pFI.clear();
    plant();
    EXPECT_EQ(worker->GetItemDocDQltPx(QString()), QStringLiteral("0:"));
    EXPECT_FALSE(QFileInfo(Copy()).isSymLink());
  }
  QFile kept(outside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep");

  // A folder of that name is not the program's to delete: the lookup gives up.
  QFile::remove(Copy());
  tree.File(Rel(Copy()) + QStringLiteral("/inside"), "x");
  window->pFI.clear();
  EXPECT_EQ(worker->GetItemDocDQltPx(QString()), QString());
  EXPECT_TRUE(QFileInfo::exists(Copy() + QStringLiteral("/inside")));
}

TEST_F(PlurexListTest, AScratchFolderThatOthersCanReachOrThatIsALinkIsNotUsed) {
  worker->GetItemDocDQltPx(QString());  // the private temporary folder, as the system makes it
  WriteList(testing_support::PlurexPreferenceList(FolderURL(tree.Folder(QStringLiteral("docs")))));
  tree.Folder(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir(Scratch()).removeRecursively());
  tree.Link(Rel(Scratch()), tree.Path(QStringLiteral("elsewhere")));
  EXPECT_EQ(worker->GetItemDocDQltPx(QString()), QString());
  EXPECT_FALSE(QFileInfo::exists(tree.Path(QStringLiteral("elsewhere/")) + kListName));

  QFile::remove(Scratch());
  tree.Folder(Rel(Scratch()));
  ::chmod(QFile::encodeName(Scratch()).constData(), 0750);
  EXPECT_EQ(worker->GetItemDocDQltPx(QString()), QString());
  EXPECT_FALSE(QFileInfo::exists(Copy()));
}

TEST_F(PlurexListTest, AListThatDoesNotConvertOrNamesNoFolderAddsNothing) {
  for (const QByteArray& list : {QByteArray("not a property list"), QByteArray("bplist00\xff\xff"),
                                 testing_support::PlurexPreferenceList(QStringLiteral("file:///no/such/folder")),
                                 testing_support::PlurexPreferenceList(QStringLiteral("not a URL")),
                                 testing_support::PlurexPreferenceList(QString())}) {
    WriteList(list);
    EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("1:")), QStringLiteral("1:")) << list.constData();
  }
  EXPECT_TRUE(window->pFI.empty());
}

TEST(PrefListValueTest, TheValueIsOnTheLineAfterTheFirstKeyLine) {
  struct Case {
    QByteArray xml;
    const char* value;
  };
  // A value line longer than a folder's URL could be is passed over and gives none; a key's line may be of any
  // length.
  const QByteArray longLine(PrefListValue::kMaxLineBytes + 1, 'x');
  const Case cases[] = {
      {"<dict>\n<key>prefFolderPath</key>\n<string>file:///a/</string>\n</dict>\n", "file:///a/"},
      {"<key>PREFFOLDERPATH</key>\r\n\t<string>file:///caps</string>", "file:///caps"},
      {"<key>prefFolderPath</key>\n<string>first</string>\n<key>prefFolderPath</key>\n<string>second</string>",
       "first"},
      {"<key>prefFolderPath</key>\n<string>runs to the end ", "runs to the end "},
      {"<key>prefFolderPath</key>\n<integer>3</integer>\n<string>x</string>", ""},
      {"<string>x</string>\n<key>prefFolderPath</key>", ""},
      {"<key>prefFolderPath</key>\n", ""},
      {"no key at all\n<string>x</string>", ""},
      {longLine + "\n<key>prefFolderPath</key>\n<string>file:///after/</string>", "file:///after/"},
      {"<key>prefFolderPath</key>" + longLine + "\n<string>x</string>\n<key>prefFolderPath</key>\n<string>y</string>",
       "x"},
      {"<key>prefFolderPath</key>\n<string>file:///" + longLine + "</string>\n<string>x</string>", ""},
  };
  for (const Case& c : cases) {
    platform::TextInputStream lines{c.xml};
    EXPECT_EQ(PrefListValue::ValueAfterKey(lines, "prefFolderPath"), QByteArray(c.value)) << c.xml.left(80).data();
  }
}

// The key is found in a line of a megabyte, read a chunk at a time, also where it straddles two chunks.
TEST(PrefListValueTest, TheKeyIsFoundInALineOfAnyLength) {
  constexpr qsizetype kLine = 1024 * 1024;
  const QByteArray key = "<key>PrefFolderPATH</key>";
  for (const qsizetype at : {qsizetype{0}, platform::kReadChunkBytes - 7, kLine - key.size()}) {
    QByteArray xml = QByteArray(at, ' ') + key;
    xml += QByteArray(kLine - xml.size(), ' ') + "\n<string>file:///folder/</string>\n";
    testing_support::TempTree tree;
    tree.File(QStringLiteral("list.xml"), xml);
    auto lines = platform::TextInputStream::Open(tree.Item(QStringLiteral("list.xml")));
    ASSERT_TRUE(lines);
    EXPECT_EQ(PrefListValue::ValueAfterKey(*lines, "prefFolderPath"), QByteArray("file:///folder/")) << at;
  }
}

TEST(PrefListValueTest, XmlReferencesBecomeTheirCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"A%20&amp;%20B", "A%20&%20B"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&#26085;&#x672C;&#X6587;", "日本文"},
      {"&unknown; & &amp &#0; &#xD800; &#x110000; &#;", "&unknown; & &amp &#0; &#xD800; &#x110000; &#;"},
      {"&amp;amp;", "&amp;"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(PrefListValue::DecodeXmlText(text), QByteArray(plain)) << text;
}

}  // namespace
