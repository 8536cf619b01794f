/*
 * Checks the singleton menu bar after Startup has attached its handlers to an App: it must hold
 * three menus whose items match, one for one and in order, the native Qt menus and actions in
 * name, text, shortcut, enabled state and separator. A recording App replaces four commands with
 * tags, so triggering native actions shows which commands ran and in what order; posted events are
 * flushed to see the ones that run late. The quit item's own model values, the order of handler
 * binding and the quit path are checked too, as is the one bar shared by a new App and a window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "application/App.h"
#include "application/MenuBar1.h"
#include "application/Startup.h"
#include "platform/ui/Window.h"

namespace {

// Counts what the menu commands call instead of showing panels, documents or questions.
class RecordingApp : public App {
 public:
  // Each override appends exactly one tag and opens nothing, so the list of tags gives both the
  // count and the order of the commands that ran.
  void ShowAboutPanel() override { calls << QStringLiteral("about"); }
  void LaunchManual() override { calls << QStringLiteral("manual"); }
  void LaunchReadme() override { calls << QStringLiteral("readme"); }
  void ConnectHP() override { calls << QStringLiteral("home"); }

  QStringList calls;
};

// One expected item. A text of "-" marks a separator, whose text and enabled state are not
// compared.
struct ItemSpec {
  const char* name;
  const char* text;
  const char* shortcut;  // as the desktop takes it
  bool enabled;
};

// Compares the platform model and the native QMenu at each index. The counts are asserted first,
// so the loop's actions().at(i) and items[i] stay in range.
void ExpectMenu(const platform::MenuItem& menu, const char* name, const char* text,
                const std::vector<ItemSpec>& items) {
  EXPECT_EQ(menu.Name(), QString::fromUtf8(name));
  EXPECT_EQ(menu.Text(), QString::fromUtf8(text));
  EXPECT_EQ(menu.NativeMenu()->title(), QString::fromUtf8(text));
  ASSERT_EQ(menu.Count(), static_cast<int>(items.size())) << name;
  ASSERT_EQ(menu.NativeMenu()->actions().size(), static_cast<qsizetype>(items.size())) << name;
  for (int i = 0; i < menu.Count(); ++i) {
    const platform::MenuItem& item = *menu.Item(i);
    const QAction* action = menu.NativeMenu()->actions().at(i);
    const ItemSpec& spec = items[static_cast<size_t>(i)];
    EXPECT_EQ(item.Name(), QString::fromUtf8(spec.name));
    // The model item must own the very QAction at the same position, so the model and native
    // orders agree.
    EXPECT_EQ(action, item.NativeAction()) << spec.name;
    EXPECT_EQ(item.IsSeparator(), QByteArray(spec.text) == "-") << spec.name;
    EXPECT_EQ(action->isSeparator(), item.IsSeparator()) << spec.name;
    // An empty spec gives an empty QKeySequence, so an item with no listed shortcut must have
    // none.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(spec.shortcut))) << spec.name;
    if (!item.IsSeparator()) {
      EXPECT_EQ(action->text(), QString::fromUtf8(spec.text)) << spec.name;
      EXPECT_EQ(action->isEnabled(), spec.enabled) << spec.name;
    }
    EXPECT_TRUE(action->isVisible()) << spec.name;
  }
}

}  // namespace

TEST(MenuBarTest, HasTheThreeMenusWithTheirItemsShortcutsAndStates) {
  RecordingApp app;
  // Instance returns the same object on every call; every later test reaches the bar only through
  // it.
  ASSERT_EQ(&MenuBar1::Instance(), &MenuBar1::Instance());
  app.SetMenuBar(&MenuBar1::Instance());
  Startup::ApplicationAddMenuHandlers(app);
  const MenuBar1& bar = MenuBar1::Instance();
  ASSERT_EQ(bar.Count(), 3);
  // The quit item shows the desktop's Japanese wording for it, whatever its own text.
  ExpectMenu(*bar.Item(0), "FileMenu", "ファイル", {{"FileQuit", "終了", "Ctrl+Q", true}});
  // The editing items have nothing to act on in this program's windows, so they stay disabled.
  ExpectMenu(*bar.Item(1), "EditMenu", "編集",
             {{"EditUndo", "取り消す", "Ctrl+Z", false},
              {"EditRedo", "やり直す", "Ctrl+Shift+Z", false},
              {"UntitledMenu1", "-", "", false},
              {"EditCut", "カット", "Ctrl+X", false},
              {"EditCopy", "コピー", "Ctrl+C", false},
              {"EditPaste", "ペースト", "Ctrl+V", false},
              {"EditClear", "削除", "", false},
              {"UntitledMenu0", "-", "", false},
              {"EditSelectAll", "すべてを選択", "Ctrl+A", false},
              {"ApplicationAbout", "TAVON アンインストーラーについて", "", true}});
  ExpectMenu(*bar.Item(2), "HelpMenu", "ヘルプ",
             {{"HelpHome", "ホームページに接続...", "", true},
              {"UntitledSeparator", "-", "", false},
              {"HelpReadMe", "お読み下さい", "", true},
              {"HelpManual", "簡易マニュアル", "", true}});

  // The quit item is meant to hide in the application menu; this desktop has none, so it shows in File.
  const platform::MenuItem* quit = bar.Find(QStringLiteral("FileQuit"));
  EXPECT_EQ(quit->Kind(), platform::MenuItemKind::Quit);
  // The model keeps its own text and Cmd+Q while the native action checked above shows 終了 and
  // Ctrl+Q, so for this item the model and the QAction differ.
  EXPECT_EQ(quit->Text(), QStringLiteral("&Quit"));
  EXPECT_FALSE(quit->Visible());
  EXPECT_EQ(quit->Shortcut(), QStringLiteral("Cmd+Q"));
  // The free function ApplicationAbout() returns the same item that the bar finds by name.
  EXPECT_EQ(ApplicationAbout(), bar.Find(QStringLiteral("ApplicationAbout")));
  EXPECT_EQ(ApplicationAbout()->Kind(), platform::MenuItemKind::ApplicationMenu);
}

TEST(MenuBarTest, HandlersAreBoundByNameInTheirOrderAndAnswerAsTheCommandsDo) {
  RecordingApp app;
  app.SetMenuBar(&MenuBar1::Instance());
  Startup::ApplicationAddMenuHandlers(app);
  // Handlers are recorded in binding order, with FileQuit bound last.
  EXPECT_EQ(app.MenuHandlerNames(),
            (QStringList{QStringLiteral("ApplicationAbout"), QStringLiteral("HelpManual"), QStringLiteral("HelpReadMe"),
                         QStringLiteral("HelpHome"), QStringLiteral("FileQuit")}));

  // EditCopy is disabled, so triggering it must add no tag.
  for (const char* name : {"ApplicationAbout", "HelpManual", "HelpReadMe", "HelpHome", "EditCopy"}) {
    MenuBar1::Instance().Find(QString::fromLatin1(name))->NativeAction()->trigger();
  }
  // A disabled item does nothing when triggered. The About panel and the home-page question open from the
  // event loop after their commands have returned.
  EXPECT_EQ(app.calls, (QStringList{QStringLiteral("manual"), QStringLiteral("readme")}));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(app.calls, (QStringList{QStringLiteral("manual"), QStringLiteral("readme"), QStringLiteral("about"),
                                    QStringLiteral("home")}));
  // Calling the handler directly answers true, and after the flush the calls hold one more home
  // tag, five in all.
  EXPECT_TRUE(app.HelpHome_Action());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(app.calls.size(), 5);
  EXPECT_FALSE(app.IsQuitting());

  // The quit handler answers false, so the default handling, the application's quit, follows.
  EXPECT_FALSE(app.FileQuit_Action());
  EXPECT_FALSE(app.IsQuitting());
  MenuBar1::Instance().Find(QStringLiteral("FileQuit"))->NativeAction()->trigger();
  EXPECT_TRUE(app.IsQuitting());
}

TEST(MenuBarTest, TheMainWindowAndTheApplicationShareTheOneBar) {
  auto made = Startup::NewAppInstance();
  EXPECT_EQ(made->GetMenuBar(), &MenuBar1::Instance());
  EXPECT_EQ(made->Version().shortVersion, QStringLiteral("1.0b10"));
  EXPECT_EQ(made->Version().packageInfo, QStringLiteral("TAVON アンインストーラー 1.0b9"));
  EXPECT_EQ(made->Version().nonRelease, 10);
  EXPECT_EQ(made->Version().stageCode, 2);

  platform::Window window;
  window.SetMenuBar(&MenuBar1::Instance());
  // The window builds a native QMenuBar as a child of its handle, whose actions list the menu
  // titles in bar order.
  const QMenuBar* native = window.NativeHandle()->findChild<QMenuBar*>();
  ASSERT_NE(native, nullptr);
  QStringList titles;
  for (const QAction* action : native->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("ファイル"), QStringLiteral("編集"), QStringLiteral("ヘルプ")}));
  // The native bar's Edit entry holds the model's own QMenu, not a copy.
  EXPECT_EQ(native->actions().at(1)->menu(), MenuBar1::Instance().Item(1)->NativeMenu());
}
