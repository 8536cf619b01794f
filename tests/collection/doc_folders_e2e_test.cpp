// The real window offscreen, "自動で取得" clicked on the toolbar, over a catalogue entry whose document types
// lead to every kind of preference file: the folders they name are listed as documents and can be moved to
// the Trash; a stored path that cannot be resolved, and one that names the Documents folder itself, are
// reported at the end of the run and never listed or moved.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QUrl>

#include "mainwindow/ToolbarTestSupport.h"
#include "mainwindow/Window1Texts.h"
#include "support/HomeFixture.h"
#include "support/PrefFiles.h"

namespace {

using testing_support::EncipheredPrefFile;
using testing_support::PlainPrefFile;

class DocFoldersEndToEndTest : public toolbar_test::ToolbarFixture {
 protected:
  void Click(Window1& window, const QString& identifier) {
    ASSERT_TRUE(toolbar_test::ClickAndWait(window, identifier));
  }
  QString Home(const QString& relative) const { return tree_.Path(QStringLiteral("home/") + relative); }
  void Pref(const QString& relative, const QByteArray& bytes) const {
    tree_.File(QStringLiteral("home/Library/Preferences/") + relative, bytes);
  }
  QByteArray DocsFolder(const QString& relative) const {
    tree_.File(QStringLiteral("home/") + relative + QStringLiteral("/a document.txt"), "text");
    return Home(relative).toUtf8();
  }

  // Runs "自動で取得" in a new window, which lists nothing, and answers its one problem dialog.
  platform::MessageDialogSpec ProblemsOfAnEmptyCollection() {
    window_test::FreshWindow window;
    Click(*window, toolbar_test::kAuto);
    EXPECT_EQ(window->Listbox1()->ListCount(), 0);
    const auto problems = dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog);
    EXPECT_EQ(problems.size(), 1u);
    return problems.empty() ? platform::MessageDialogSpec{} : problems.front().spec;
  }

  static platform::Dictionary Entry() {
    platform::Dictionary entry;
    entry.SetValue(QStringLiteral("appLabel"), QStringLiteral("書類の三製品"));
    entry.SetValue(QStringLiteral("appCount"), QStringLiteral("0"));
    const QString docTypes[] = {QStringLiteral(".pdbs"), QStringLiteral("SlatqZw4"), QStringLiteral("QletqZw5"),
                                QStringLiteral(".qltmd")};
    entry.SetValue(QStringLiteral("docCount"), QString::number(std::size(docTypes)));
    for (std::size_t m = 0; m < std::size(docTypes); ++m) {
      entry.SetValue(QStringLiteral("docType%1").arg(m + 1), docTypes[m]);
    }
    entry.SetValue(QStringLiteral("prefName"), QString());
    entry.SetValue(QStringLiteral("plistNam"), QString());
    return entry;
  }
};

TEST_F(DocFoldersEndToEndTest, FoldersAreListedAndMovedWhileRefusedAndUnresolvablePathsAreOnlyReported) {
  const QByteArray pellidore = DocsFolder(QStringLiteral("Pellidore書類"));
  const QByteArray plurex = DocsFolder(QStringLiteral("Plurex & more"));
  const QByteArray documents = DocsFolder(QStringLiteral("Documents"));
  Pref(QStringLiteral("Pellidore初期設定/pref3"), EncipheredPrefFile({2}, {"", "", pellidore}));
  Pref(QStringLiteral("Moradex初期設定/pref2"), EncipheredPrefFile({0}, {"", "", documents}));
  Pref(QStringLiteral("Quillet初期設定/pref"), PlainPrefFile({1}, {"relative/clip", "", pellidore}));
  Pref(QStringLiteral("com.TAVONSoftwareJP.KwilletPlurex.plist"),
       testing_support::PlurexPreferenceList(
           QUrl::fromLocalFile(QString::fromUtf8(plurex)).toString(QUrl::FullyEncoded)));
  testing_support::ScopedCatalogue catalogue({Entry()});
  const QString home = tree_.Path(QStringLiteral("home"));
  const QStringList before = testing_support::HomeListing(home);

  window_test::FreshWindow window;
  Click(*window, toolbar_test::kAuto);
  const auto problems = dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog);
  ASSERT_EQ(problems.size(), 1u);
  // The folder that cannot be resolved is missing; the Documents folder is there, and held back, with why.
  EXPECT_EQ(problems[0].spec.message,
            QStringLiteral("初期設定ファイルで指定されているアイテムが見つかりませんでした。"));
  EXPECT_EQ(problems[0].spec.explanation,
            QStringLiteral("削除、移動された可能性があります。アイテムの所在を確認して下さい。\n\n"
                           "Quillet : 書類フォルダ\n\n") +
                Window1Texts::kHeldMessage + QStringLiteral("\n\nMoradex : 書類フォルダ（") +
                QString::fromUtf8(documents) + QStringLiteral("）\n　") + Window1Texts::kHeldProtected +
                QStringLiteral("\n"));

  platform::ListBox* list = window->Listbox1();
  const std::pair<QString, QString> rows[] = {
      {QStringLiteral("書類の三製品"), QString()},
      {QStringLiteral("Pellidore書類"), QString::fromUtf8(pellidore)},
      {QStringLiteral("Plurex & more"), QString::fromUtf8(plurex)},
  };
  ASSERT_EQ(list->ListCount(), static_cast<int>(std::size(rows)));
  for (int row = 0; row < list->ListCount(); ++row) {
    const auto& [name, path] = rows[row];
    EXPECT_EQ(list->Cell(row, 0), name);
    EXPECT_TRUE(list->CellCheck(row, 0));
    if (path.isEmpty()) continue;
    EXPECT_EQ(list->Cell(row, 2), QStringLiteral("書類"));
    EXPECT_EQ(list->Cell(row, 4), QStringLiteral("DD"));
    const auto index = Window1Texts::ParseIndex(list->Cell(row, 5));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(window->pFI[static_cast<std::size_t>(*index)].Item(QStringLiteral("item"))->NativePath(), path);
  }

  dialogs_->QueueAnswer(platform::DialogButton::Action);
  Click(*window, toolbar_test::kDelete);
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(window_test::TrashedPaths(), (QStringList{QString::fromUtf8(pellidore), QString::fromUtf8(plurex)}));
  QStringList untouched;
  for (const QString& line : before) {
    const QString path = home + line.left(line.indexOf(QLatin1Char('\t')));
    if (!path.startsWith(QString::fromUtf8(pellidore)) && !path.startsWith(QString::fromUtf8(plurex))) {
      untouched.append(line);
    }
  }
  EXPECT_EQ(testing_support::HomeListing(home), untouched);
}

// Stored paths that name system folders or the user's own folders, in every kind of preference file, list
// nothing: each is reported as a problem of its product.
TEST_F(DocFoldersEndToEndTest, StoredPathsToSystemOrUserFoldersAreOnlyReported) {
  tree_.Folder(QStringLiteral("home/.ssh"));
  tree_.Folder(QStringLiteral("home/ドキュメント"));
  tree_.File(QStringLiteral("home/.config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
  Pref(QStringLiteral("Pellidore初期設定/pref3"), EncipheredPrefFile({2}, {"", "", "/etc"}));
  Pref(QStringLiteral("Moradex初期設定/pref2"),
       EncipheredPrefFile({0}, {"", "", Home(QStringLiteral(".ssh")).toUtf8()}));
  Pref(QStringLiteral("Quillet初期設定/pref"),
       PlainPrefFile({1}, {"", "", Home(QStringLiteral("Documents")).toUtf8()}));
  Pref(QStringLiteral("com.TAVONSoftwareJP.KwilletPlurex.plist"),
       testing_support::PlurexPreferenceList(QStringLiteral("file:///usr/share")));
  testing_support::ScopedCatalogue catalogue({Entry()});

  const QString explanation = ProblemsOfAnEmptyCollection().explanation;
  for (const char* label : {"Moradex : 書類フォルダ", "Quillet : 書類フォルダ"}) {
    EXPECT_TRUE(explanation.contains(QString::fromUtf8(label))) << explanation.toStdString();
  }
}

// While the user-dirs file cannot be trusted, every document folder of the home is held back for that reason, and
// one that is a user folder by its default name for being one; nothing is missing, so the dialog says only that.
TEST_F(DocFoldersEndToEndTest, HeldBackFoldersAreToldApartFromMissingOnesWithWhy) {
  const QByteArray pellidore = DocsFolder(QStringLiteral("Pellidore書類"));
  const QByteArray desktop = DocsFolder(QStringLiteral("Desktop"));
  const QString userDirs = Home(QStringLiteral(".config/user-dirs.dirs"));
  QFile::remove(userDirs);
  tree_.Folder(QStringLiteral("home/.config"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(userDirs).constData(), 0600), 0);
  Pref(QStringLiteral("Pellidore初期設定/pref3"), EncipheredPrefFile({2}, {"", "", pellidore}));
  Pref(QStringLiteral("Moradex初期設定/pref2"), EncipheredPrefFile({0}, {"", "", desktop}));
  testing_support::ScopedCatalogue catalogue({Entry()});

  const platform::MessageDialogSpec problems = ProblemsOfAnEmptyCollection();
  const QString& explanation = problems.explanation;
  EXPECT_EQ(problems.message, Window1Texts::kHeldMessage);
  EXPECT_FALSE(explanation.contains(QStringLiteral("削除、移動された可能性があります。"))) << explanation.toStdString();
  for (const QString& line : {QStringLiteral("Pellidore III : 書類フォルダ（") + QString::fromUtf8(pellidore) +
                                  QStringLiteral("）\n　") + Window1Texts::kHeldUserDirs,
                              QStringLiteral("Moradex : 書類フォルダ（") + QString::fromUtf8(desktop) +
                                  QStringLiteral("）\n　") + Window1Texts::kHeldProtected}) {
    EXPECT_TRUE(explanation.contains(line)) << explanation.toStdString();
  }
}

}  // namespace
