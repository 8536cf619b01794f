#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <iterator>

#include "platform/system/Bundle.h"
#include "platform/system/Process.h"
#include "platform/ui/Dialogs.h"
#include "shared/Globals.h"
#include "support/TempTree.h"

using testing_support::TempTree;

namespace {

// Records the texts of the message boxes; nothing else is asked of it here.
class RecordingDialogs : public platform::DialogService {
 public:
  explicit RecordingDialogs(QStringList& messages) : messages_(messages) {}
  platform::DialogButton ShowMessageDialog(QWidget*, const platform::MessageDialogSpec&) override {
    return platform::DialogButton::None;
  }
  void MessageBox(const QString& text) override { messages_.append(text); }
  std::optional<platform::FolderItem> SelectFolder(QWidget*, const QString&,
                                                   const std::optional<platform::FolderItem>&) override {
    return std::nullopt;
  }
  void Beep() override {}

 private:
  QStringList& messages_;
};

class ScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetDialogService(std::make_unique<RecordingDialogs>(messages)); }
  void TearDown() override {
    platform::SetDialogService(platform::MakeQtDialogService());
    platform::SetExecutableFileForTesting(std::nullopt);
  }
  QStringList messages;
};

// A bundle of the test's own whose scripts write what they were given, NUL after each, to Resources/record.
class FakeScriptsTest : public ScriptsTest {
 protected:
  void SetUp() override {
    ScriptsTest::SetUp();
    platform::SetExecutableFileForTesting(tree.File(QStringLiteral("X.app/Contents/MacOS/x")));
  }
  void FakeScript(const QString& name, const QByteArray& tail = {}) {
    tree.Script(QStringLiteral("X.app/Contents/Resources/") + name,
                "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done >\"${0%/*}/record\"\n" + tail);
  }
  QList<QByteArray> Recorded() {
    QFile file(tree.Path(QStringLiteral("X.app/Contents/Resources/record")));
    if (!file.open(QIODevice::ReadOnly)) return {"<not run>"};
    QList<QByteArray> fields = file.readAll().split('\0');
    fields.removeLast();
    QFile::remove(file.fileName());
    return fields;
  }
  QByteArray Resource(const QString& name) {
    return QFile::encodeName(tree.Path(QStringLiteral("X.app/Contents/Resources/") + name));
  }

  TempTree tree;
};

TEST_F(FakeScriptsTest, EachScriptGetsTheArgumentsItTakesWhole) {
  for (const char* name : {"deleteFolderItem", "revealFolderItem", "deleteMyself", "other"}) {
    FakeScript(QString::fromLatin1(name) + QStringLiteral(".scpt"), "echo 'output is not shown'");
  }
  const QString odd = QStringLiteral("-x \"q\" 'a' %20 日本語 \\ $HOME/");
  struct Case {
    const char* name;
    QString argument2;
    QList<QByteArray> expected;
  };
  const Case cases[] = {
      {"deleteFolderItem",
       QStringLiteral("ignored"),
       {Resource(QStringLiteral("deleteFolderItem.scpt")), odd.toUtf8()}},
      {"revealfolderitem",
       QStringLiteral("ignored"),
       {Resource(QStringLiteral("revealFolderItem.scpt")), odd.toUtf8()}},
      {"deleteMyself", odd, {Resource(QStringLiteral("deleteMyself.scpt")), odd.toUtf8(), odd.toUtf8()}},
      {"DELETEMYSELF", QString(), {Resource(QStringLiteral("deleteMyself.scpt")), odd.toUtf8(), QByteArray()}},
      {"other", odd, {Resource(QStringLiteral("other.scpt"))}},
  };
  for (const Case& c : cases) {
    Globals::gShellAppleScript(QString::fromLatin1(c.name), odd, c.argument2);
    EXPECT_EQ(Recorded(), c.expected) << c.name;
  }
  EXPECT_EQ(messages, QStringList());
}

TEST_F(FakeScriptsTest, AMissingScriptIsReportedAndNothingRuns) {
  FakeScript(QStringLiteral("deleteMyself.scpt"));
  for (const char* name : {"revealFolderItem", "../Resources/deleteMyself", ""}) {
    Globals::gShellAppleScript(QString::fromLatin1(name), QStringLiteral("/a"), QString());
  }
  QDir(tree.Path(QStringLiteral("X.app/Contents/Resources"))).removeRecursively();
  Globals::gShellAppleScript(QStringLiteral("deleteMyself"), QStringLiteral("/a"), QString());
  EXPECT_EQ(messages, QStringList(4, QStringLiteral("file not found.")));
  EXPECT_EQ(Recorded(), QList<QByteArray>{"<not run>"});
}

TEST_F(FakeScriptsTest, AFailedRunShowsItsStatus) {
  FakeScript(QStringLiteral("a.scpt"), "echo oops; exit 1");
  FakeScript(QStringLiteral("b.scpt"), "exit 0");
  FakeScript(QStringLiteral("c.scpt"), "kill -KILL $$");
  for (const char* name : {"a", "b", "c"}) Globals::gShellAppleScript(QString::fromLatin1(name), {}, {});
  EXPECT_EQ(messages, (QStringList{QStringLiteral("error code: 1"), QStringLiteral("error code: 137")}));
}

TEST_F(FakeScriptsTest, AScriptThatHangsIsEndedAtTheTimeLimitWithWhatItStarted) {
  FakeScript(QStringLiteral("hang.scpt"), "sleep 600 & echo $! >\"${0%/*}/child\"; wait");
  // Long enough for the shell to have started its child on a busy machine before the limit ends it.
  Globals::SetScriptTimeLimitForTesting(std::chrono::seconds(2));
  QElapsedTimer clock;
  clock.start();
  Globals::gShellAppleScript(QStringLiteral("hang"), {}, {});
  const qint64 took = clock.elapsed();
  Globals::SetScriptTimeLimitForTesting(std::nullopt);
  EXPECT_LT(took, 10000);
  EXPECT_EQ(messages, QStringList{QStringLiteral("error code: 137")});
  QFile child(tree.Path(QStringLiteral("X.app/Contents/Resources/child")));
  ASSERT_TRUE(child.open(QIODevice::ReadOnly));
  const pid_t pid = static_cast<pid_t>(child.readAll().trimmed().toInt());
  ASSERT_GT(pid, 0);
  // Killed, it is at most a zombie until whoever inherited it reaps it. A kill is delivered when the
  // process next runs, which on a busy machine can be a moment after the call returned.
  const auto dead = [pid](QByteArray* state) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    *state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    return state->isEmpty() || state->contains(") Z ");
  };
  QByteArray state;
  QElapsedTimer grace;
  grace.start();
  while (!dead(&state) && grace.elapsed() < 5000) QThread::msleep(10);
  EXPECT_TRUE(dead(&state)) << state.toStdString();
}

// The bundle's own scripts, moving real items to a Trash in a temporary home.
class RealScriptsTest : public ScriptsTest {
 protected:
  void SetUp() override {
    ScriptsTest::SetUp();
    platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  }
  // The original paths of everything in the Trash.
  QStringList Trashed() {
    const auto run = platform::RunProcess("/usr/bin/trash-list", {});
    QStringList paths;
    for (const QByteArray& line : run.output.split('\n')) {
      if (!line.isEmpty()) paths.append(QString::fromUtf8(line.mid(20)));  // after "YYYY-MM-DD hh:mm:ss "
    }
    paths.sort();
    return paths;
  }
  bool Exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

  TempTree tree;
  testing_support::ScopedHome home{tree};
};

TEST_F(RealScriptsTest, DeleteFolderItemMovesItemsToTheTrashAndALinkAsTheLink) {
  const QString odd = tree.File(QStringLiteral("work/-n \"q\" 'a' 100% 日本語.txt"), "x");
  const QString folder = tree.File(QStringLiteral("work/folder/inner"), "y");
  const QString target = tree.File(QStringLiteral("work/target/keep"), "z");
  const QString link = tree.Link(QStringLiteral("work/link"), tree.Path(QStringLiteral("work/target")));
  for (const QString& path : {odd, QFileInfo(folder).path() + QLatin1Char('/'), link + QLatin1Char('/')}) {
    Globals::gShellAppleScript(QStringLiteral("deleteFolderItem"), path, QString());
  }
  EXPECT_EQ(messages, QStringList());
  EXPECT_FALSE(Exists(odd));
  EXPECT_FALSE(Exists(QFileInfo(folder).path()));
  EXPECT_FALSE(Exists(link));
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(Trashed(), (QStringList{odd, QFileInfo(folder).path(), link}));
}

// Names too long for gio's info file are shortened in the Trash; two that begin alike get names of their own
// there, and each still lists, and comes back, under its whole path.
TEST_F(RealScriptsTest, DeleteFolderItemKeepsLongNamesThatBeginAlikeApart) {
  const QString stem(80, QChar(0x66F8));  // 240 bytes
  const QString first = tree.File(QStringLiteral("work/") + stem + QStringLiteral(" 1"), "1");
  const QString second = tree.File(QStringLiteral("work/") + stem + QStringLiteral(" 2"), "2");
  for (const QString& path : {first, second}) Globals::gShellAppleScript(QStringLiteral("deleteFolderItem"), path, {});
  EXPECT_EQ(messages, QStringList());
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(Trashed(), (QStringList{first, second}));

  const auto restored =
      platform::RunProcess("/bin/sh", {"-c", "echo 0 | trash-restore \"$0\"", QFile::encodeName(second)});
  EXPECT_EQ(restored.exitStatus, 0) << restored.output.toStdString();
  QFile file(second);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "2");
  EXPECT_EQ(Trashed(), QStringList{first});
}

TEST_F(RealScriptsTest, DeleteFolderItemRefusesWhatItMustNotMove) {
  // The Trash outside the home, where a Trash inside the home would not already refuse the home.
  const QByteArray savedData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(tree.Folder(QStringLiteral("data"))));
  const QString homeFolder = tree.Path(QStringLiteral("home"));
  const QString inside = tree.Folder(QStringLiteral("home/Documents/x"));
  const QString elsewhere = tree.Link(QStringLiteral("elsewhere"), tree.Root());
  const QString refused[] = {
      QString(),
      QStringLiteral("/"),
      QStringLiteral("//"),
      QStringLiteral("/."),
      QStringLiteral("/.."),
      QStringLiteral("-rf"),
      QStringLiteral("--"),
      QStringLiteral("home"),  // relative
      tree.Path(QStringLiteral("gone")),
      homeFolder,
      homeFolder + QStringLiteral("//"),
      tree.Root() + QStringLiteral("//home"),
      elsewhere + QStringLiteral("/home"),  // the home folder
      inside + QStringLiteral("/.."),
      inside + QStringLiteral("/../.."),
      homeFolder + QStringLiteral("/./Documents/x"),
  };
  for (const QString& path : refused) Globals::gShellAppleScript(QStringLiteral("deleteFolderItem"), path, QString());
  ASSERT_EQ(messages.size(), static_cast<qsizetype>(std::size(refused)));
  for (const QString& message : messages) {
    EXPECT_TRUE(message.startsWith(QStringLiteral("error code: "))) << message.toStdString();
    EXPECT_NE(message, QStringLiteral("error code: 0"));
  }
  qputenv("XDG_DATA_HOME", savedData);
  EXPECT_EQ(Trashed(), QStringList());
  EXPECT_TRUE(QFileInfo::exists(inside));
}

// A relative name is refused before the Trash tool could read it as an option or take "--" as a file.
TEST_F(RealScriptsTest, DeleteFolderItemRunDirectlyRefusesRelativeNames) {
  const QString work = tree.Folder(QStringLiteral("work"));
  for (const char* name : {"--", "-rf", "-f"}) tree.File(QStringLiteral("work/") + QString::fromLatin1(name));
  const QString script = QStringLiteral(TAVON_BUNDLE_DIR "/Contents/Resources/deleteFolderItem.scpt");
  for (const QStringList& arguments : {QStringList{QStringLiteral("-rf")}, QStringList{QStringLiteral("--")},
                                       QStringList{QStringLiteral("-f"), QStringLiteral("--")}}) {
    QProcess sh;
    sh.setWorkingDirectory(work);
    sh.start(QStringLiteral("/bin/sh"), QStringList{script} + arguments);
    ASSERT_TRUE(sh.waitForFinished(20000));
    EXPECT_EQ(sh.exitCode(), 2) << arguments.join(u' ').toStdString();
  }
  EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden).size(), 3);
  EXPECT_EQ(Trashed(), QStringList());
}

TEST_F(RealScriptsTest, DeleteMyselfTrashesOnlyABundleFolderAndThePreferenceFile) {
  const QString bundle = tree.File(QStringLiteral("apps/My 日本 App.app/Contents/Info.plist"));
  const QString prefs = tree.File(QStringLiteral("home/Library/Preferences/x.plist"), "p");
  const QString notApp = tree.Folder(QStringLiteral("apps/Data"));
  const QString fileApp = tree.File(QStringLiteral("apps/File.app"));
  const QString linkApp = tree.Link(QStringLiteral("apps/Link.app"), notApp);
  for (const QString& refused : {notApp, fileApp, linkApp, QStringLiteral("relative.app"),
                                 tree.Path(QStringLiteral("apps/x/../My 日本 App.app"))}) {
    Globals::gShellAppleScript(QStringLiteral("deleteMyself"), refused, prefs);
  }
  // The preference file too must be named by an absolute path without "." or "..", and not be the home.
  const QString bundlePath = tree.Path(QStringLiteral("apps/My 日本 App.app"));
  for (const QString& refused : {QStringLiteral("x.plist"), QStringLiteral("-rf"),
                                 tree.Path(QStringLiteral("home/Library/Preferences/../Preferences/x.plist")),
                                 tree.Path(QStringLiteral("home/")), QStringLiteral("/")}) {
    Globals::gShellAppleScript(QStringLiteral("deleteMyself"), bundlePath, refused);
  }
  EXPECT_EQ(messages, QStringList(10, QStringLiteral("error code: 2")));
  EXPECT_TRUE(QFileInfo::exists(prefs));
  EXPECT_TRUE(QFileInfo::exists(bundle));
  messages.clear();

  Globals::gShellAppleScript(QStringLiteral("deleteMyself"), bundlePath, prefs);
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(Trashed(), (QStringList{bundlePath, prefs}));
  EXPECT_TRUE(Exists(notApp) && Exists(fileApp) && Exists(linkApp));
}

// Stand-ins for the session bus and the opener, so the test sees what the script asks of them.
class RevealTest : public RealScriptsTest {
 protected:
  void SetUp() override {
    RealScriptsTest::SetUp();
    savedPath = qgetenv("PATH");
    savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("PATH", QFile::encodeName(tree.Folder(QStringLiteral("bin"))) + ':' + savedPath);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  }
  void TearDown() override {
    qputenv("PATH", savedPath);
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    RealScriptsTest::TearDown();
  }
  void Tool(const char* name, const char* status) {
    tree.Script(QStringLiteral("bin/") + QString::fromLatin1(name),
                QByteArray("printf '%s\\0' \"$@\" >\"${0%/*}/") + name + ".args\"\nexit " + status + "\n");
  }
  QList<QByteArray> Args(const char* name) {
    QFile file(tree.Path(QStringLiteral("bin/") + QString::fromLatin1(name) + QStringLiteral(".args")));
    if (!file.open(QIODevice::ReadOnly)) return {"<not run>"};
    QList<QByteArray> fields = file.readAll().split('\0');
    fields.removeLast();
    return fields;
  }

  QByteArray savedPath;
  QByteArray savedBus;
};

TEST_F(RevealTest, TheFileManagerIsAskedToShowTheItemByItsURI) {
  Tool("gdbus", "0");
  Tool("gio", "0");
  Globals::gShellAppleScript(QStringLiteral("revealFolderItem"), QStringLiteral("/a b/it's \"日\"%.txt"), QString());
  EXPECT_EQ(messages, QStringList());
  const QList<QByteArray> args = Args("gdbus");
  ASSERT_GE(args.size(), 2);
  EXPECT_EQ(args[args.size() - 2], "['file:///a%20b/it%27s%20%22%E6%97%A5%22%25.txt']");
  EXPECT_EQ(args.last(), "''");
  EXPECT_TRUE(args.contains("org.freedesktop.FileManager1.ShowItems"));
  EXPECT_EQ(Args("gio"), QList<QByteArray>{"<not run>"});
}

TEST_F(RevealTest, WithoutAFileManagerTheParentFolderIsOpenedNeverTheItem) {
  Tool("gdbus", "1");
  Tool("gio", "0");
  const QString item = tree.File(QStringLiteral("work/run me.sh"));
  for (const QString& path : {item, QFileInfo(item).path() + QStringLiteral("/sub/")}) {
    Globals::gShellAppleScript(QStringLiteral("revealFolderItem"), path, QString());
    EXPECT_EQ(Args("gio"), (QList<QByteArray>{"open", QFile::encodeName(QFileInfo(item).path())}));
  }
  EXPECT_EQ(messages, QStringList());
}

}  // namespace
