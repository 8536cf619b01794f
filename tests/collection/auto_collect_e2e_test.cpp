// The real window on a realistic home, offscreen: "自動で取得" clicked on the toolbar lists every family's
// leftovers as the catalogue describes them; "ゴミ箱に移動" with everything checked moves exactly those
// items to the Trash, each of which trash-restore puts back, and nothing else in the home changes.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QToolButton>

#include "mainwindow/ToolbarTestSupport.h"
#include "mainwindow/Window1Texts.h"
#include "support/HomeFixture.h"

namespace {

using window_test::RunEnded;
using window_test::Settle;
using window_test::TrashedPaths;
using window_test::WaitFor;

struct Row {
  const char* name;
  const char* kind;  // "" for a group row
  const char* path;  // under the home, for an item
};

// Written from the catalogue and the home (tests/support/appList.txt, HomeFixture::WriteStandardHome):
// groups in catalogue order, in each the applications in catalogue order (each scan in name order), the
// Preferences item, the plists, the Application Support folders.
const Row kExpected[] = {
    {"Pellidore II", "", ""},
    {"Pellidore II.app", "A", "Applications/Pellidore II.app"},
    {"Pellidore Suite", "AD", "Applications/Pellidore Suite"},
    {"Swapline.app", "A", "Applications/Swapline.app"},
    {"Pellidore初期設定", "P", "Library/Preferences/Pellidore初期設定"},
    {"com.TAVONSoftwareJP.Pellidore.plist", "PL", "Library/Preferences/com.TAVONSoftwareJP.Pellidore.plist"},
    {"Pellidore II", "AS", "Library/Application Support/Pellidore II"},
    {"Moradex", "", ""},
    {"Moradex 2.app", "A", "Applications/Moradex 2.app"},
    {"Moradex初期設定", "P", "Library/Preferences/Moradex初期設定"},
    {"Moradex.plist.lock", "PL", "Library/Preferences/Moradex.plist.lock"},
    {"Quillet", "", ""},
    {"Quillet.APP", "A", "Applications/Quillet.APP"},
    {"Quillet初期設定", "P", "Library/Preferences/Quillet初期設定"},
    {"com.TAVONSoftwareJP.Quillet.plist", "PL", "Library/Preferences/com.TAVONSoftwareJP.Quillet.plist"},
    {"Quillet", "AS", "Library/Application Support/Quillet"},
    {"Larkpage mini", "", ""},
    {"Larkpage mini.app", "A", "Applications/Larkpage mini.app"},
    {"larkpage初期設定", "P", "Library/Preferences/larkpage初期設定"},
    {"Old LARKPAGE data.PLIST", "PL", "Library/Preferences/Old LARKPAGE data.PLIST"},
    {"Larkpage", "AS", "Library/Application Support/Larkpage"},
    {"Glimmet", "", ""},
    {"Glimmet.app", "A", "Applications/Glimmet.app"},
    {"Glimmet初期設定", "P", "Library/Preferences/Glimmet初期設定"},
    {"Dorvane nano", "", ""},
    {"Dorvane", "AD", "Applications/Dorvane"},
    {"com.TAVONSoftwareJP.Dorvane.plist", "PL", "Library/Preferences/com.TAVONSoftwareJP.Dorvane.plist"},
    {"Dorvane", "AS", "Library/Application Support/Dorvane"},
};

const std::pair<const char*, const char*> kLabels[] = {
    {"A", "アプリケーション（単体）"}, {"AD", "アプリケーション（フォルダ）"},
    {"P", "初期設定フォルダ"},         {"PL", "plist"},
    {"AS", "App. Supportフォルダ"},
};

QString Label(const char* kind) {
  for (const auto& [code, label] : kLabels) {
    if (qstrcmp(code, kind) == 0) return QString::fromUtf8(label);
  }
  return {};
}

class AutoCollectTest : public toolbar_test::ToolbarFixture {
 protected:
  void Click(Window1& window, const QString& identifier) {
    ASSERT_TRUE(toolbar_test::ClickAndWait(window, identifier));
  }

  QString HomePath(const char* relative) const {
    return tree_.Path(QStringLiteral("home/") + QString::fromUtf8(relative));
  }

  testing_support::HomeFixture homeFixture_{tree_};
};

TEST_F(AutoCollectTest, CollectsTheStandardHomeThenMovesExactlyTheListedItemsToTheTrash) {
  if (!homeFixture_.WriteStandardHome()) GTEST_SKIP() << "the file system keeps no FinderInfo attribute";
  testing_support::ScopedCatalogue catalogue(testing_support::TestCatalogue());
  ASSERT_EQ(Globals::gItem.size(), 6u);
  const QString home = tree_.Path(QStringLiteral("home"));
  const QStringList before = testing_support::HomeListing(home);

  window_test::FreshWindow window;
  Click(*window, toolbar_test::kAuto);
  EXPECT_EQ(window->pMode, QStringLiteral("AutoItem"));
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_TRUE(dialogs_->EventsOf(platform::ScriptedDialogs::Kind::MessageDialog).empty());

  platform::ListBox* list = window->Listbox1();
  const int expectedRows = static_cast<int>(std::size(kExpected));
  ASSERT_EQ(list->ListCount(), expectedRows);
  QStringList listed;
  for (int row = 0; row < expectedRows; ++row) {
    const Row& expected = kExpected[row];
    SCOPED_TRACE(std::to_string(row) + " " + expected.name);
    const bool group = *expected.kind == '\0';
    EXPECT_EQ(list->Cell(row, 0), QString::fromUtf8(expected.name));
    EXPECT_TRUE(list->CellCheck(row, 0));
    EXPECT_EQ(list->Cell(row, 1).isEmpty(), group);
    EXPECT_EQ(list->Cell(row, 2), Label(expected.kind));
    EXPECT_EQ(list->Cell(row, 4), QString::fromLatin1(expected.kind));
    if (group) {
      EXPECT_TRUE(list->Expanded(row));
    } else {
      const auto index = Window1Texts::ParseIndex(list->Cell(row, 5));
      ASSERT_TRUE(index.has_value());
      EXPECT_EQ(window->pFI[static_cast<std::size_t>(*index)].Item(QStringLiteral("item"))->NativePath(),
                HomePath(expected.path));
      listed.append(HomePath(expected.path));
    }
  }
  listed.sort();

  // Everything checked goes to the Trash, and only that.
  dialogs_->QueueAnswer(platform::DialogButton::Action);
  Click(*window, toolbar_test::kDelete);
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(TrashedPaths(), listed);
  QStringList untouched;
  for (const QString& line : before) {
    const QString path = home + line.left(line.indexOf(QLatin1Char('\t')));
    const bool moved = std::any_of(listed.begin(), listed.end(), [&](const QString& item) {
      return path == item || path.startsWith(item + QLatin1Char('/'));
    });
    if (!moved) untouched.append(line);
  }
  EXPECT_EQ(testing_support::HomeListing(home), untouched);

  // Each comes back with trash-restore. Longest paths first, so that no path that is restored still has a
  // longer one in the Trash that begins with it.
  for (auto it = listed.crbegin(); it != listed.crend(); ++it) {
    QProcess restore;
    restore.start(QStringLiteral("/usr/bin/trash-restore"), {*it});
    ASSERT_TRUE(restore.waitForStarted());
    restore.write("0\n");
    restore.closeWriteChannel();
    ASSERT_TRUE(restore.waitForFinished(testing_support::kHangLimitMs));
    EXPECT_TRUE(QFileInfo::exists(*it)) << it->toStdString() << restore.readAllStandardOutput().toStdString();
  }
  EXPECT_TRUE(TrashedPaths().isEmpty());
  EXPECT_EQ(testing_support::HomeListing(home), before);
}

}  // namespace
