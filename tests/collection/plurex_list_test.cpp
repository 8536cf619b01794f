#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <functional>

#include "collection/PrefListValue.h"
#include "collection/Thread1.h"
#include "mainwindow/WindowTestSupport.h"
#include "support/PrefFiles.h"
#include "support/TempTree.h"

using testing_support::TempTree;

namespace {

const QString kListName = QStringLiteral("com.TAVONSoftwareJP.KwilletPlurex.plist");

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
  // The copy is left converted, as the next lookup finds it.
  QFile copy(Copy());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll().contains("<key>prefFolderPath</key>"));

  EXPECT_EQ(worker->GetItemDocDQltPx(QStringLiteral("0:")), QStringLiteral("0:"));
  EXPECT_EQ(window->pFI.size(), 1u);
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
    const char* xml;
    const char* value;
  };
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
  };
  for (const Case& c : cases) {
    platform::TextInputStream lines{QByteArray(c.xml)};
    EXPECT_EQ(PrefListValue::ValueAfterKey(lines, "prefFolderPath"), QByteArray(c.value)) << c.xml;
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
