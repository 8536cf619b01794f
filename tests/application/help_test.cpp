/*
 * Tests how App finds and opens the help documents and the home page. A document is looked for in
 * the bundle's Japanese.lproj before the default folder. The home page address is read from
 * HomePage.txt in Resources, and the user is always asked before anything opens. When nothing
 * takes a document or the address, a message box says which one failed. HelpTest gives each test a
 * temporary tree with the executable, scripted dialogs that answer questions, and an open recorder
 * that notes each URL handed over. RtfText and ShownItem serve the last test, which checks the
 * menu paths named in the built RTF documents against MenuBar1.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <optional>

#include "AppTestKit.h"
#include "application/App.h"
#include "application/MenuBar1.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/HangLimit.h"
#include "support/Sandbox.h"

using platform::DialogButton;
using platform::ScriptedDialogs;
using testing_support::TempTree;

namespace {

const QString kReadMe = QStringLiteral("お読み下さい.rtf");
const QString kManual = QStringLiteral("簡易マニュアル.rtf");
const QString kAddress = QStringLiteral("https://www.tavon-software.example/jp/");

class HelpTest : public ::testing::Test {
 protected:
  // Writes a minimal RTF body into the bundle's lproj folder and returns the path that tree.File
  // gives back.
  QString Bundled(const QString& name) const {
    return tree.File(app_test::kLproj + QLatin1Char('/') + name, "{\\rtf1}");
  }
  QString InDefaultFolder(const QString& name) const {
    return tree.File(app_test::kDefaultFolder + QLatin1Char('/') + name, "{\\rtf1}");
  }
  // The recorder keeps URLs; converting them to local paths lets tests compare them with the paths
  // tree.File returned.
  QStringList OpenedFiles() const {
    QStringList files;
    for (const QUrl& url : opener.opened) files << url.toLocalFile();
    return files;
  }

  TempTree tree;
  app_test::ScopedExecutable exe{tree, app_test::kBundleExe};
  platform::ScopedScriptedDialogs dialogs;
  app_test::ScopedOpenRecorder opener;
  App app;
};

TEST_F(HelpTest, TheBundlesDocumentComesBeforeTheDefaultFolders) {
  const QString readMe = Bundled(kReadMe);
  // The default folder's copy is named "readme.rtf", while the bundle's is kReadMe. The bundle's
  // copy must be the one opened.
  InDefaultFolder(QStringLiteral("readme.rtf"));
  EXPECT_TRUE(app.HelpReadMe_Action());
  EXPECT_EQ(OpenedFiles(), QStringList{readMe});
}

TEST_F(HelpTest, TheDefaultFolderServesWhenTheBundleHasNone) {
  const QString manual = InDefaultFolder(QStringLiteral("manual.rtf"));
  // Only the read-me is in the bundle, so the manual must come from the default folder's
  // "manual.rtf".
  Bundled(kReadMe);
  EXPECT_TRUE(app.HelpManual_Action());
  EXPECT_EQ(OpenedFiles(), QStringList{manual});
  EXPECT_TRUE(opener.opened.front().isLocalFile());
}

TEST_F(HelpTest, NeitherDocumentOpensNothingAndSaysNothing) {
  // With neither document present, both commands still return true, open nothing and raise no
  // dialog event of any kind.
  EXPECT_TRUE(app.HelpManual_Action());
  EXPECT_TRUE(app.HelpReadMe_Action());
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(dialogs->Events().empty());
}

TEST_F(HelpTest, TheShippedDocumentsAreFoundInTheBuiltBundle) {
  // Points at the real built bundle, so the shipped documents and its HomePage.txt are used.
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  app.LaunchReadme();
  app.LaunchManual();
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_TRUE(opener.opened[0].toLocalFile().endsWith(QStringLiteral("Japanese.lproj/") + kReadMe));
  EXPECT_TRUE(opener.opened[1].toLocalFile().endsWith(QStringLiteral("Japanese.lproj/") + kManual));
  EXPECT_TRUE(App::HomePageAddress().has_value());
}

TEST_F(HelpTest, TheHomePageQuestionDeclinedOpensNothingAndAcceptedOpensTheAddress) {
  // The address line ends in CR LF. The URL that opens equals kAddress, so the line end is not
  // part of it.
  tree.File(app_test::kResources + QStringLiteral("/HomePage.txt"), kAddress.toUtf8() + "\r\n");
  // The queued answer is taken by the next question the dialogs are asked.
  dialogs->QueueAnswer(DialogButton::Cancel);
  EXPECT_TRUE(app.HelpHome_Action());
  // The question comes from the event loop, after the command has returned.
  EXPECT_TRUE(dialogs->Events().empty());
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(opener.opened.empty());

  const auto asked = dialogs->EventsOf(ScriptedDialogs::Kind::MessageDialog);
  ASSERT_EQ(asked.size(), 1u);
  const platform::MessageDialogSpec& spec = asked[0].spec;
  EXPECT_FALSE(spec.alternateVisible);
  EXPECT_TRUE(spec.cancelVisible);
  EXPECT_EQ(spec.cancelCaption, QStringLiteral("キャンセル"));
  EXPECT_EQ(spec.actionCaption, QStringLiteral("接続する"));
  EXPECT_EQ(spec.message, QStringLiteral("アンインストーラーのホームページに接続しますか？"));
  EXPECT_EQ(spec.explanation,
            QStringLiteral("ブラウザを起動して、") + kAddress + QStringLiteral(" にアクセスします。"));
  // Asking the question beeps once.
  EXPECT_EQ(dialogs->BeepCount(), 1);

  dialogs->QueueAnswer(DialogButton::Action);
  EXPECT_TRUE(app.HelpHome_Action());
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], QUrl(kAddress));
}

// The question is asked whatever the setting holds; accepting it opens only an http or https address.
TEST_F(HelpTest, TheQuestionComesFirstAndOnlyAnHttpOrHttpsAddressOpens) {
  struct Case {
    QByteArray setting;
    QString shown;
  };
  // Each of these settings must not open, yet the question still shows it in the explanation. For
  // the last three, the explanation shows an empty address.
  const Case refused[] = {{"ftp://www.example.com/", QStringLiteral("ftp://www.example.com/")},
                          {"file:///etc/passwd", QStringLiteral("file:///etc/passwd")},
                          {"javascript:alert(1)", QStringLiteral("javascript:alert(1)")},
                          {"https://", QStringLiteral("https://")},
                          {"http://exa mple.com/", QStringLiteral("http://exa mple.com/")},
                          {"www.example.com", QStringLiteral("www.example.com")},
                          {"", QString()},
                          {"https://www.example.com/\x01x", QString()},
                          {"https://a.example/\xE2\x80\xAEmoc.evil", QString()}};
  for (const Case& c : refused) {
    tree.File(app_test::kResources + QStringLiteral("/HomePage.txt"), c.setting + "\n");
    dialogs->ClearEvents();
    dialogs->QueueAnswer(DialogButton::Action);
    app.ConnectHP();
    const auto asked = dialogs->EventsOf(ScriptedDialogs::Kind::MessageDialog);
    ASSERT_EQ(asked.size(), 1u) << c.setting.constData();
    EXPECT_EQ(asked[0].spec.explanation,
              QStringLiteral("ブラウザを起動して、") + c.shown + QStringLiteral(" にアクセスします。"));
    // HomePageAddress gives none for every refused setting, even though the question was answered
    // with Action.
    EXPECT_FALSE(App::HomePageAddress()) << c.setting.constData();
  }
  // No setting at all: asked the same.
  QFile::remove(tree.Path(app_test::kResources + QStringLiteral("/HomePage.txt")));
  dialogs->ClearEvents();
  dialogs->QueueAnswer(DialogButton::Action);
  app.ConnectHP();
  EXPECT_EQ(dialogs->EventsOf(ScriptedDialogs::Kind::MessageDialog).size(), 1u);
  EXPECT_TRUE(opener.opened.empty());

  // Only the first line counts, and an upper-case scheme is accepted and kept as written.
  tree.File(app_test::kResources + QStringLiteral("/HomePage.txt"), "HTTP://www.example.com/a?b=c\nsecond line\n");
  EXPECT_EQ(App::HomePageAddress(), QStringLiteral("HTTP://www.example.com/a?b=c"));
}

// When no application takes a document or the address, the user is told which one did not open.
TEST_F(HelpTest, WhatNoApplicationCouldOpenIsToldInAMessage) {
  Bundled(kReadMe);
  Bundled(kManual);
  tree.File(app_test::kResources + QStringLiteral("/HomePage.txt"), kAddress.toUtf8() + "\n");
  // With opens false, the recorder still records each URL but reports that nothing took it.
  opener.opens = false;
  app.LaunchReadme();
  app.LaunchManual();
  dialogs->QueueAnswer(DialogButton::Action);
  app.ConnectHP();
  // All three were tried, and each failure gives its own message box naming it.
  EXPECT_EQ(opener.opened.size(), 3u);
  const auto told = dialogs->EventsOf(ScriptedDialogs::Kind::MessageBox);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[0].text.contains(kReadMe)) << told[0].text.toStdString();
  EXPECT_TRUE(told[1].text.contains(kManual));
  EXPECT_TRUE(told[2].text.contains(kAddress));
}

// The desktop's opener runs as a real child: its failing exit is the failure, its success says nothing.
TEST_F(HelpTest, TheDesktopOpenersExitDecides) {
  Bundled(kReadMe);
  // Clearing the test opener makes the app run the desktop's opener as a child process.
  platform::SetDesktopOpenerForTesting(nullptr);
  const QByteArray oldPath = qgetenv("PATH");
  std::optional<testing_support::ScopedEnv> path;
  // For exit codes 0 and 3, a script named xdg-open is written in its own bin folder. It writes
  // its first argument to a marker file and exits with that code.
  for (const int exitCode : {0, 3}) {
    dialogs->ClearEvents();
    const QString marker = tree.Path(QStringLiteral("ran-%1").arg(exitCode));
    tree.Script(QStringLiteral("bin%1/xdg-open").arg(exitCode),
                "echo \"$1\" > '" + QFile::encodeName(marker) + "'; exit " + QByteArray::number(exitCode) + "\n");
    // That folder goes first in PATH, so this round's script is found before the other's and
    // before any real one.
    path.emplace("PATH", QFile::encodeName(tree.Path(QStringLiteral("bin%1").arg(exitCode))) + ':' + oldPath);
    app.LaunchReadme();
    // The marker shows the child actually ran; the wait is bounded by kHangLimitMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, testing_support::kHangLimitMs));
    if (exitCode != 0) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs->EventsOf(ScriptedDialogs::Kind::MessageBox).empty(); },
                                  testing_support::kHangLimitMs));
    } else {
      // A success must stay silent. The 200 ms wait gives a wrongly raised message time to appear
      // before its absence is checked.
      QTest::qWait(200);
      EXPECT_TRUE(dialogs->EventsOf(ScriptedDialogs::Kind::MessageBox).empty());
    }
  }
}

// The text of an RTF document as a reader shows it: each \\uN escape as its character (its one stand-in character
// skipped), \\par as a line end, the font and colour tables and other destinations left out.
QString RtfText(const QByteArray& rtf) {
  QString text;
  int depth = 0;
  int skippedGroup = -1;  // the depth of a group whose text is not shown
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (qsizetype i = 0; i < rtf.size();) {
    const char c = rtf[i++];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      // skippedGroup holds the depth inside the skipped group, so it is compared before the
      // decrement that closes the group.
      if (depth == skippedGroup) skippedGroup = -1;
      --depth;
    } else if (c != '\\') {
      if (skippedGroup < 0 && c != '\r' && c != '\n') text += QLatin1Char(c);
    } else if (i < rtf.size() && !letter(rtf[i])) {
      const char symbol = rtf[i++];
      if (symbol == '*' && skippedGroup < 0) skippedGroup = depth;
      if (skippedGroup < 0 && (symbol == '\\' || symbol == '{' || symbol == '}')) text += QLatin1Char(symbol);
    } else {
      // A control word is its letters, an optional signed number and one delimiting space, which
      // the parser consumes.
      const qsizetype start = i;
      while (i < rtf.size() && letter(rtf[i])) ++i;
      const QByteArray word = rtf.mid(start, i - start);
      const qsizetype numberStart = i;
      if (i < rtf.size() && rtf[i] == '-') ++i;
      while (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9') ++i;
      const int number = rtf.mid(numberStart, i - numberStart).toInt();
      if (i < rtf.size() && rtf[i] == ' ') ++i;
      // Inside a skipped group, words are parsed only to move past them.
      if (skippedGroup >= 0) continue;
      if (word == "u") {
        // RTF writes code units above 32767 as negative numbers. Casting to char16_t wraps them
        // back; for example, -1 gives 0xFFFF.
        text += QChar(static_cast<char16_t>(number));
        i += (i < rtf.size() && rtf[i] == '\\') ? 4 : 1;  // the stand-in: "?" or "\\'hh"
      } else if (word == "par" || word == "line") {
        text += QLatin1Char('\n');
      } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") {
        // The group holding the table is skipped until its closing brace.
        skippedGroup = depth;
      }
    }
  }
  return text;
}

// The menu of the bar, or the item of a menu, that shows the given text.
template <typename Menu>
platform::MenuItem* ShownItem(const Menu& menu, const QString& shown) {
  for (int i = 0; i < menu.Count(); ++i) {
    platform::MenuItem* item = menu.Item(i);
    // Separators and hidden items are passed over, so only items the bar shows can match.
    if (item->IsSeparator() || !item->NativeAction()->isVisible()) continue;
    // A submenu is matched by its menu title, a plain item by its action's text.
    const QString text = item->NativeMenu() != nullptr ? item->NativeMenu()->title() : item->NativeAction()->text();
    // Mnemonic "&" marks are removed before comparing. The copy keeps the original text unchanged.
    if (QString(text).remove(QLatin1Char('&')) == shown) return item;
  }
  return nullptr;
}

// Each menu path the help documents name, "メニュー ＞ 項目" (items joined by "、", a shortcut in brackets), is one
// that the menu bar shows, with that shortcut.
TEST(HelpDocumentsTest, EveryMenuPathTheDocumentsNameIsOneTheMenuBarShows) {
  // A path line starts with "・", then a menu name, " ＞ ", and items up to "：". An item may end
  // with its keys in fullwidth brackets.
  static const QRegularExpression pathLine(QStringLiteral("^・(\\S+) ＞ ([^：\\n]+)："),
                                           QRegularExpression::MultilineOption);
  static const QRegularExpression shortcut(QStringLiteral("^(.+)（(.+)）$"));
  int paths = 0;
  for (const QString& name : {kReadMe, kManual}) {
    QFile file(QStringLiteral(TAVON_BUNDLE_DIR "/Contents/Resources/Japanese.lproj/") + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString text = RtfText(file.readAll());
    ASSERT_TRUE(text.contains(QStringLiteral("TAVON アンインストーラー"))) << name.toStdString();
    for (auto match = pathLine.globalMatch(text); match.hasNext();) {
      const QRegularExpressionMatch path = match.next();
      platform::MenuItem* menu = ShownItem(MenuBar1::Instance(), path.captured(1));
      ASSERT_NE(menu, nullptr) << path.captured(0).toStdString();
      for (QString item : path.captured(2).split(QStringLiteral("、"))) {
        QString keys;
        // A trailing bracketed part is split off as the expected shortcut, and the rest is the
        // item's shown text.
        if (const QRegularExpressionMatch withKeys = shortcut.match(item); withKeys.hasMatch()) {
          item = withKeys.captured(1);
          keys = withKeys.captured(2);
        }
        ++paths;
        const platform::MenuItem* found = ShownItem(*menu, item);
        ASSERT_NE(found, nullptr) << path.captured(0).toStdString();
        if (!keys.isEmpty()) {
          // The shortcut is compared in its portable text form, so it matches how the documents
          // write it.
          EXPECT_EQ(found->NativeAction()->shortcut().toString(QKeySequence::PortableText), keys)
              << path.captured(0).toStdString();
        }
      }
    }
  }
  // Five items in all across both documents. This count fails if the pattern stops matching, which
  // would otherwise pass with nothing checked.
  EXPECT_EQ(paths, 5);
}

}  // namespace
