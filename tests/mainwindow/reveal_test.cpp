// "Finderに表示" through the toolbar's click with the real reveal script, and stand-ins for the file manager's
// bus, gio and the opener on PATH: the user hears once when nothing could show the folder, and not at all
// when the opener showed it or is still showing it.

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <optional>

#include "ToolbarTestSupport.h"
#include "platform/ui/ListBox.h"

namespace {

using platform::FolderItem;
using testing_support::ScopedEnv;
using toolbar_test::ItemNamed;
using toolbar_test::ViewOf;
using window_test::RunEnded;
using window_test::WaitFor;

QByteArray Content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string Shown(const std::vector<QString>& messages) {
  std::string shown;
  for (const QString& message : messages) shown += message.toStdString() + '\n';
  return shown;
}

class RevealTest : public toolbar_test::ToolbarFixture {
 protected:
  void Click(const QString& identifier) {
    QToolButton* button = ViewOf(*window_)->ButtonFor(ItemNamed(*window_, identifier));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Lists the item as a folder search finds it and selects its row, all through the toolbar.
  void FindAndSelect(const FolderItem& item) {
    dialogs_->QueueFolder(tree_.Item(QStringLiteral("search")));
    window_test::ScopedRunBody body([&](Thread1& t) {
      t.pWin1->pList.push_back(window_test::SearchEntry(item, QStringLiteral("Quillet（書類）")));
    });
    Click(toolbar_test::kSelect);
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
    window_test::Settle(150);  // the end-of-run timer fires a period after the worker's end
    ASSERT_EQ(window_->Listbox1()->ListCount(), 1);
    window_->Listbox1()->SetListIndex(0);
  }

  // A stand-in that appends its name and, unless told not to, its arguments to calls.log, then runs `tail`.
  void StandIn(const char* name, const QByteArray& tail, bool withArguments = true) {
    const QByteArray arguments = withArguments ? "; printf ' %s' \"$@\"" : "";
    tree_.Script(
        QStringLiteral("bin/") + QLatin1String(name),
        QByteArray("{ printf '%s' ") + name + arguments + "; echo; } >>'" + QFile::encodeName(log_) + "'\n" + tail);
  }
  // What the stand-ins were asked since the last look, a line each.
  std::string Calls() {
    const QByteArray calls = Content(log_);
    QFile::remove(log_);
    return calls.toStdString();
  }

  const QString log_ = tree_.Path(QStringLiteral("calls.log"));
  window_test::FreshWindow window_;
};

TEST_F(RevealTest, TheUserHearsOnceWhenNothingCouldShowTheFolder) {
  const QString item = tree_.File(QStringLiteral("search/見つけた 書類/run me.qlt"), "q");
  const QString folder = QFileInfo(item).path();
  const QString pidFile = tree_.Path(QStringLiteral("opener.pid"));
  const QByteArray keepsRunning = "echo $$ >'" + QFile::encodeName(pidFile) + "'\nwhile [ ! -e '" +
                                  QFile::encodeName(tree_.Path(QStringLiteral("never"))) + "' ]; do sleep 0.05; done\n";
  // An opener with no way to show a folder gives up, but only long after the script's wait; here it gives up
  // once the test has seen the click's answer.
  const QString release = tree_.Path(QStringLiteral("release"));
  const QByteArray failsLate = "while [ ! -e '" + QFile::encodeName(release) + "' ]; do sleep 0.05; done\nexit 3\n";
  const QString nothing =
      QStringLiteral("「") + folder +
      QStringLiteral("」を表示できませんでした。フォルダを表示できるアプリケーションが見つかりません。");
  FindAndSelect(FolderItem::FromNativePath(item).value());

  StandIn("gdbus", "exit 1\n", false);
  StandIn("gio", "exit 1\n");
  // Only the stand-ins and what the script needs besides, for the case with no opener at all.
  for (const char* tool : {"od", "awk", "sleep"}) {
    tree_.Link(QStringLiteral("tools/") + QLatin1String(tool), QStringLiteral("/usr/bin/") + QLatin1String(tool));
  }
  const QByteArray bin = QFile::encodeName(tree_.Path(QStringLiteral("bin")));
  const QByteArray withSystem = bin + ':' + qgetenv("PATH");
  const QByteArray withoutOpener = bin + ':' + QFile::encodeName(tree_.Path(QStringLiteral("tools")));
  // The desktop's applications: one for folders lies in a folder of its own.
  tree_.File(QStringLiteral("share/applications/files.desktop"), "[Desktop Entry]\n");
  tree_.File(QStringLiteral("local/applications/vendor/folders.desktop"), "[Desktop Entry]\n");

  const std::string gdbus = "gdbus\n";
  const std::string gio = (QStringLiteral("gio open ") + folder + u'\n').toStdString();
  const std::string query = "xdg-mime query default inode/directory\n";
  const std::string xdgOpen = (QStringLiteral("xdg-open ") + folder + u'\n').toStdString();
  struct Case {
    const char* name;
    bool bus;                          // a bus address is set, where no file manager answers
    std::optional<QByteArray> opener;  // the stand-in xdg-open's work; none: no opener on PATH
    const char* handler;               // what the desktop names as the application for folders
    const char* waitMs;                // how long the script gives an opener that has not ended
    std::string calls;
    std::vector<QString> messages;
  };
  // An opener that ends is waited for to its end, so those cases may give it all the time there is.
  const Case cases[] = {
      {"no answer on the bus, nothing for folders", true, failsLate, "", "100", gdbus + gio + query, {nothing}},
      {"no session bus, nothing for folders", false, failsLate, "", "100", gio + query, {nothing}},
      {"the application for folders has gone", true, failsLate, "gone.desktop", "100", gdbus + gio + query, {nothing}},
      {"no opener at all", true, std::nullopt, "files.desktop", "9999", gdbus + gio, {nothing}},
      {"the opener fails at once", true, "exit 3\n", "files.desktop", "9999", gdbus + gio + query + xdgOpen, {nothing}},
      {"the opener shows it", true, "exit 0\n", "files.desktop", "9999", gdbus + gio + query + xdgOpen, {}},
      {"the opener shows it with an application in a folder of its own",
       false,
       "exit 0\n",
       "vendor-folders.desktop",
       "9999",
       gio + query + xdgOpen,
       {}},
      {"the opener is still showing it", true, keepsRunning, "files.desktop", "100", gdbus + gio + query + xdgOpen, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(tree_.Path(QStringLiteral("bin/xdg-open")));
    if (c.opener) StandIn("xdg-open", *c.opener);
    StandIn("xdg-mime", QByteArray("echo '") + c.handler + "'\n");
    {
      const ScopedEnv path("PATH", c.opener ? withSystem : withoutOpener);
      const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                          c.bus ? std::optional<QByteArray>("unix:path=/nonexistent") : std::nullopt);
      const ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(tree_.Folder(QStringLiteral("run"))));
      const ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(tree_.Path(QStringLiteral("local"))));
      const ScopedEnv dataDirs("XDG_DATA_DIRS", QFile::encodeName(tree_.Path(QStringLiteral("share"))));
      const ScopedEnv wait("TAVON_REVEAL_WAIT_MS", QByteArray(c.waitMs));
      dialogs_->ClearEvents();
      Click(toolbar_test::kFinder);
    }
    EXPECT_EQ(dialogs_->Messages(), c.messages) << Shown(dialogs_->Messages());
    if (c.opener == keepsRunning) {
      // The script returned with the opener still running; it may not have got as far as its own record yet.
      QElapsedTimer clock;
      clock.start();
      while (!Content(pidFile).endsWith('\n') && clock.elapsed() < 60000) QThread::msleep(10);
      const pid_t opener = Content(pidFile).trimmed().toInt();
      ASSERT_GT(opener, 0);
      EXPECT_EQ(::kill(opener, SIGKILL), 0) << "the opener had ended";
    }
    EXPECT_EQ(Calls(), c.calls);
  }
  tree_.File(QStringLiteral("release"), "");
}

// A failure of another kind keeps the runner's own message.
TEST_F(RevealTest, AMissingScriptIsReportedAsBefore) {
  FindAndSelect(FolderItem::FromNativePath(tree_.File(QStringLiteral("search/found.qlt"), "q")).value());
  window_test::ScopedBundle bare(tree_.File(QStringLiteral("bare/X.app/Contents/MacOS/x")));
  Click(toolbar_test::kFinder);
  EXPECT_EQ(Shown(dialogs_->Messages()), "file not found.\n");
}

}  // namespace
