#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/system/Bundle.h"
#include "platform/system/Process.h"
#include "platform/ui/Dialogs.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"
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
  // The limit must come after the shell has started its child and said so; a loaded machine may not get that
  // far in time, and then gets a longer limit.
  QFile child(tree.Path(QStringLiteral("X.app/Contents/Resources/child")));
  for (std::chrono::milliseconds limit = std::chrono::seconds(2); limit <= std::chrono::minutes(1) && child.size() == 0;
       limit *= 2) {
    messages.clear();
    Globals::SetScriptTimeLimitForTesting(limit);
    QElapsedTimer clock;
    clock.start();
    Globals::gShellAppleScript(QStringLiteral("hang"), {}, {});
    // Ended at the limit, long before its sleep would have ended.
    EXPECT_LT(clock.elapsed(), (limit + testing_support::kHangLimit).count());
    EXPECT_EQ(messages, QStringList{QStringLiteral("error code: 137")});
  }
  Globals::SetScriptTimeLimitForTesting(std::nullopt);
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
  while (!dead(&state) && grace.elapsed() < testing_support::kHangLimitMs) QThread::msleep(10);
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
  QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  }
  static QByteArray Resource(const char* name) {
    return QByteArrayLiteral(TAVON_BUNDLE_DIR "/Contents/Resources/") + name;
  }
  // Where the program judges an item to lie: its folder with every link resolved, "/", and its name.
  static QString Judged(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    const QFileInfo item(path);
    return QFileInfo(item.path()).canonicalFilePath() + u'/' + item.fileName();
  }
  // Runs deleteFolderItem as the program runs it, byte for byte, with the location it judged.
  int Delete(const QString& path, const QString& judged) {
    return platform::RunProcess("/bin/sh",
                                {Resource("deleteFolderItem.scpt"), QFile::encodeName(path), QFile::encodeName(judged)})
        .exitStatus;
  }
  // What the home Trash holds in files/ and in info/.
  QStringList TrashEntries() {
    QStringList entries;
    for (const char* sub : {"files", "info"}) {
      const QDir dir(tree.Path(QStringLiteral("home/.local/share/Trash/") + QLatin1String(sub)));
      for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        entries.append(QLatin1String(sub) + u'/' + name);
      }
    }
    return entries;
  }
  // Puts an mv of the test's own first on PATH: run once, it does `action` and then the real rename, and
  // removes itself, so that whatever the script runs after is the real mv.
  void MvThatFirst(const QByteArray& action) {
    tree.Script(QStringLiteral("bin/mv"), "rm -f -- \"$0\"\n" + action + "\nexec /bin/mv \"$@\"\n");
    if (!mvFirst) mvFirst.emplace("PATH", QFile::encodeName(tree.Path(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
  }
  void TearDown() override {
    mvFirst.reset();
    ScriptsTest::TearDown();
  }

  TempTree tree;
  testing_support::ScopedHome home{tree};
  std::optional<testing_support::ScopedEnv> mvFirst;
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

// Each item goes to the Trash as the program named it and comes back from there whole: a folder with what
// it holds, a link as the link, a name of any bytes, one too long to keep in the Trash, one reached through
// a linked folder.
TEST_F(RealScriptsTest, DeleteFolderItemMovesWhatWasJudgedSoThatItIsRestored) {
  tree.File(QStringLiteral("work/real/through link.txt"), "l");
  tree.Link(QStringLiteral("work/via"), tree.Path(QStringLiteral("work/real")));
  const QString target = tree.File(QStringLiteral("work/target/keep"), "z");
  tree.Link(QStringLiteral("work/link"), QFileInfo(target).path());
  struct Case {
    QString path;   // as the program gives it
    QString check;  // what is read back after the restore
    QByteArray content;
  };
  const QString longName = QString(80, QChar(0x66F8)) + QStringLiteral(".txt");  // 244 bytes
  const Case cases[] = {
      {tree.File(QStringLiteral("work/-n \"q\" 'a' 100% 日本語.txt"), "x"), {}, "x"},
      {tree.File(QStringLiteral("work/b/-n \"q\" 'a' 100% 日本語.txt"), "x2"), {}, "x2"},  // the same name again
      {QFileInfo(tree.File(QStringLiteral("work/folder/inner"), "y")).path() + u'/', QStringLiteral("inner"), "y"},
      {tree.Path(QStringLiteral("work/link/")), QStringLiteral("keep"), "z"},
      {tree.File(QStringLiteral("work/") + longName, "long"), {}, "long"},
      {tree.Path(QStringLiteral("work/via/through link.txt")), {}, "l"},
  };
  QStringList originals;
  for (const Case& c : cases) {
    EXPECT_EQ(Delete(c.path, Judged(c.path)), 0) << c.path.toStdString();
    QString bare = c.path;
    if (bare.endsWith(u'/')) bare.chop(1);
    EXPECT_FALSE(Exists(bare)) << bare.toStdString();
    originals.append(bare);
  }
  EXPECT_EQ(Content(target), "z");
  originals.sort();
  EXPECT_EQ(Trashed(), originals);
  // The Trash is the user's alone.
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_EQ(QFile::permissions(tree.Path(QStringLiteral("home/.local/share/Trash/info"))) & others,
            QFile::Permissions());

  for (const Case& c : cases) {
    QString bare = c.path;
    if (bare.endsWith(u'/')) bare.chop(1);
    const auto restored =
        platform::RunProcess("/bin/sh", {"-c", "echo 0 | trash-restore \"$0\"", QFile::encodeName(bare)});
    EXPECT_EQ(restored.exitStatus, 0) << restored.output.toStdString();
    EXPECT_EQ(Content(c.check.isEmpty() ? bare : bare + u'/' + c.check), c.content) << bare.toStdString();
  }
  EXPECT_EQ(QFileInfo(tree.Path(QStringLiteral("work/link"))).symLinkTarget(), QFileInfo(target).path());
  EXPECT_EQ(Trashed(), QStringList());
}

// The program gives the deletion time, so that the script starts no process to tell it; anything that is
// not such a time is not written into the Trash.
TEST_F(RealScriptsTest, DeleteFolderItemRecordsTheDeletionTimeItIsGiven) {
  const struct {
    QByteArray date;
    bool taken;
  } cases[] = {{"2001-02-03T04:05:06", true}, {"2001-02-03T04:05:06\nPath=/etc", false}, {"now", false}, {"", false}};
  int n = 0;
  for (const auto& c : cases) {
    const QString path = tree.File(QStringLiteral("work/dated %1").arg(++n), "d");
    const auto run = platform::RunProcess("/bin/sh", {Resource("deleteFolderItem.scpt"), QFile::encodeName(path),
                                                      QFile::encodeName(Judged(path)), c.date});
    ASSERT_EQ(run.exitStatus, 0) << c.date.toStdString();
    const QByteArray info =
        Content(tree.Path(QStringLiteral("home/.local/share/Trash/info/dated %1.trashinfo").arg(n)));
    const QList<QByteArray> lines = info.split('\n');
    ASSERT_EQ(lines.size(), 4) << info.toStdString();
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_TRUE(lines[2].startsWith("DeletionDate=")) << info.toStdString();
    EXPECT_EQ(lines[2] == "DeletionDate=" + c.date, c.taken) << info.toStdString();
  }
}

// An item no longer where the program judged it to be is not moved, whatever now lies at its path.
TEST_F(RealScriptsTest, DeleteFolderItemRefusesAnItemThatIsNoLongerWhereItWasJudged) {
  const QString mine = tree.File(QStringLiteral("work/a/item"), "mine");
  const QString theirs = tree.File(QStringLiteral("other/a/item"), "theirs");
  const QString judged = Judged(mine);
  // A folder on the item's path swapped for a link to another folder after the judgement.
  ASSERT_TRUE(QDir().rename(tree.Path(QStringLiteral("work")), tree.Path(QStringLiteral("work.old"))));
  tree.Link(QStringLiteral("work"), tree.Path(QStringLiteral("other")));
  const QString file = tree.File(QStringLiteral("plain/file"), "f");
  struct Case {
    QString path;
    QString judged;
    int status;
  };
  const Case cases[] = {
      {mine, judged, 3},
      {file, tree.Path(QStringLiteral("elsewhere/file")), 3},  // another folder altogether
      {file, QStringLiteral("plain/file"), 2},                 // no location at all
      {file + u'/', Judged(file), 3},                          // judged a folder, now a file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Delete(c.path, c.judged), c.status) << c.path.toStdString() << " " << c.judged.toStdString();
  }
  EXPECT_EQ(Content(tree.Path(QStringLiteral("work.old/a/item"))), "mine");
  EXPECT_EQ(Content(theirs), "theirs");
  EXPECT_EQ(Content(file), "f");
  EXPECT_EQ(TrashEntries(), QStringList());

  // The comparison is byte for byte: a folder whose name ends in a line feed is still where it was judged.
  const QString fed = tree.File(QStringLiteral("line\n/fed"), "l");
  EXPECT_EQ(Delete(fed, Judged(fed)), 0);
  EXPECT_EQ(TrashEntries(), (QStringList{QStringLiteral("files/fed"), QStringLiteral("info/fed.trashinfo")}));
}

// The script holds the item's folder from its check to the rename: a folder above swapped for a link in
// between changes nothing. The entry itself swapped in between is caught in the Trash and put back.
TEST_F(RealScriptsTest, DeleteFolderItemMovesOnlyTheItemItChecked) {
  const QString item = tree.File(QStringLiteral("work/a/item"), "mine");
  const QString theirs = tree.File(QStringLiteral("other/a/item"), "theirs");
  MvThatFirst("/bin/mv \"$WORK\" \"$WORK.old\" && ln -s \"$OTHER\" \"$WORK\"");
  const testing_support::ScopedEnv work("WORK", QFile::encodeName(tree.Path(QStringLiteral("work"))));
  const testing_support::ScopedEnv other("OTHER", QFile::encodeName(tree.Path(QStringLiteral("other"))));
  EXPECT_EQ(Delete(item, Judged(item)), 0);
  EXPECT_FALSE(Exists(tree.Path(QStringLiteral("work.old/a/item"))));
  EXPECT_EQ(Content(theirs), "theirs");
  EXPECT_EQ(Trashed(), QStringList{item});

  const QString second = tree.File(QStringLiteral("next/item"), "mine");
  MvThatFirst("/bin/mv \"$ITEM\" \"$ITEM.moved\" && printf decoy >\"$ITEM\"");
  const testing_support::ScopedEnv itemPath("ITEM", QFile::encodeName(second));
  EXPECT_EQ(Delete(second, Judged(second)), 3);
  EXPECT_EQ(Content(second), "decoy");
  EXPECT_EQ(Content(second + QStringLiteral(".moved")), "mine");
  EXPECT_EQ(Trashed(), QStringList{item});
  EXPECT_EQ(TrashEntries(), (QStringList{QStringLiteral("files/item"), QStringLiteral("info/item.trashinfo")}));
}

// A Trash that cannot take the info file takes nothing: the run stops at once and leaves no info file.
TEST_F(RealScriptsTest, DeleteFolderItemLeavesAllAsItWasWhenTheTrashRefusesTheInfoFile) {
  const QString trash = tree.Folder(QStringLiteral("home/.local/share/Trash/files")).chopped(6);
  const QString info = trash + QStringLiteral("/info");
  const std::function<void()> setups[] = {
      [&] { tree.File(QStringLiteral("home/.local/share/Trash/info"), "not a folder"); },
      [&] { tree.Link(QStringLiteral("home/.local/share/Trash/info"), tree.Path(QStringLiteral("gone"))); },
      // A folder where nothing can be made, even by root.
      [&] { tree.Link(QStringLiteral("home/.local/share/Trash/info"), QStringLiteral("/proc")); },
  };
  for (const auto& setup : setups) {
    QFile::remove(info);
    setup();
    const QString item = tree.File(QStringLiteral("work/item"), "precious");
    EXPECT_EQ(Delete(item, Judged(item)), 4) << QFileInfo(info).symLinkTarget().toStdString();
    EXPECT_EQ(Content(item), "precious");
    EXPECT_EQ(QDir(trash + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/item.trashinfo")));
}

// A folder that will not let its item go is told apart from a Trash that will not take it: the folder that
// holds the item cannot be changed (5), or the item is a folder that cannot be changed (6), whose ".." a move
// rewrites. A normal user is held by a folder without write permission; root only by an immutable one.
TEST_F(RealScriptsTest, DeleteFolderItemTellsAFolderThatHoldsTheItemFromAFullTrash) {
  const bool root = ::getuid() == 0;
  const auto hold = [&](const QString& folder, bool held) {
    if (root) return QProcess::execute(QStringLiteral("chattr"), {QLatin1String(held ? "+i" : "-i"), folder}) == 0;
    return QFile::setPermissions(
        folder, held ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  const struct {
    const char* item;  // a folder's with a trailing "/"
    const char* held;
    int status;
  } cases[] = {
      {"work/shut/file", "work/shut", 5},
      {"work/shut/folder/", "work/shut", 5},
      {"work/open/folder/", "work/open/folder", 6},
  };
  for (const auto& c : cases) {
    const QString relative = QLatin1String(c.item);
    tree.File(relative.endsWith(u'/') ? relative + QStringLiteral("inside") : relative, "precious");
    const QString item = tree.Path(relative);
    const QString held = tree.Path(QLatin1String(c.held));
    if (!hold(held, true)) GTEST_SKIP() << "this file system cannot make a folder immutable for root";
    const int status = Delete(item, Judged(item));
    hold(held, false);
    EXPECT_EQ(status, c.status) << c.item;
    EXPECT_TRUE(Exists(item)) << c.item;
    EXPECT_EQ(TrashEntries(), QStringList()) << c.item;
  }
}

// An immutable or append-only file or folder cannot be renamed out of its folder, by root either: the item itself
// cannot be changed (6), for a file as for a folder. Only root can set the flags, on a file system that keeps them.
TEST_F(RealScriptsTest, DeleteFolderItemTellsAnImmutableOrAppendOnlyItem) {
  const struct {
    const char* item;  // a folder's with a trailing "/"
    const char* flag;
  } cases[] = {{"work/file", "i"}, {"work/log", "a"}, {"work/folder/", "a"}};
  for (const auto& c : cases) {
    const QString relative = QLatin1String(c.item);
    tree.File(relative.endsWith(u'/') ? relative + QStringLiteral("inside") : relative, "precious");
    const QString item = tree.Path(relative);
    const QString flag = QLatin1String(c.flag);
    if (QProcess::execute(QStringLiteral("chattr"), {QLatin1Char('+') + flag, item}) != 0) {
      GTEST_SKIP() << "only root can make an item immutable or append-only, on a file system that keeps the flags";
    }
    const int status = Delete(item, Judged(item));
    QProcess::execute(QStringLiteral("chattr"), {QLatin1Char('-') + flag, item});
    EXPECT_EQ(status, 6) << c.item;
    EXPECT_TRUE(Exists(item)) << c.item;
    EXPECT_EQ(TrashEntries(), QStringList()) << c.item;
  }
}

// For any user: when the rename fails, the flags that lsattr shows of the file decide. A file without write
// permission is no unchangeable item (its folder lets it go), and a file system without flags tells nothing.
TEST_F(RealScriptsTest, DeleteFolderItemReadsTheFlagsOfAFileThatDidNotMove) {
  const struct {
    const char* name;
    const char* lsattr;  // what the flags reader says
    int status;
  } cases[] = {
      {"immutable", "printf -- '----i---------e------- %s\\n' \"$3\"", 6},
      {"append-only", "printf -- '-----a--------e------- %s\\n' \"$3\"", 6},
      {"plain", "printf -- '--------------e------- %s\\n' \"$3\"", 4},
      {"no flags kept", "echo 'lsattr: Operation not supported' >&2; exit 1", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString item = tree.File(QStringLiteral("work/") + QLatin1String(c.name), "precious");
    ASSERT_TRUE(QFile::setPermissions(item, QFile::ReadOwner));
    tree.Script(QStringLiteral("bin/lsattr"), c.lsattr);
    MvThatFirst("exit 1");  // the rename is refused, as the kernel refuses it for a flagged item
    EXPECT_EQ(Delete(item, Judged(item)), c.status);
    EXPECT_EQ(Content(item), "precious");
    EXPECT_EQ(TrashEntries(), QStringList());
  }
}

// The home is known by what it is, also when its name ends in a line feed; the Trash is never looked for
// by a relative path, which would be read from the item's folder.
TEST_F(RealScriptsTest, TheHomeAndTheTrashAreTakenOnlyFromAbsolutePaths) {
  const QString oddHome = tree.Folder(QStringLiteral("odd home\n"));
  qputenv("HOME", QFile::encodeName(oddHome));
  const QString alias = tree.Link(QStringLiteral("alias"), tree.Root());
  for (const QString& path : {oddHome, oddHome + u'/', alias + QStringLiteral("/odd home\n")}) {
    EXPECT_EQ(Delete(path, Judged(path)), 2) << path.toStdString();
  }
  EXPECT_TRUE(QFileInfo(oddHome).isDir());

  qputenv("HOME", QFile::encodeName(tree.Path(QStringLiteral("home"))));
  qputenv("XDG_DATA_HOME", "data");
  const QString item = tree.File(QStringLiteral("work/item"), "x");
  EXPECT_EQ(Delete(item, Judged(item)), 0);
  EXPECT_FALSE(Exists(tree.Path(QStringLiteral("work/data"))));
  EXPECT_EQ(TrashEntries(), (QStringList{QStringLiteral("files/item"), QStringLiteral("info/item.trashinfo")}));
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
    ASSERT_TRUE(sh.waitForFinished(testing_support::kHangLimitMs));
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

TEST_F(RealScriptsTest, DeleteMyselfMovesAPreferenceLinkAsTheLink) {
  const QString bundle = QFileInfo(tree.File(QStringLiteral("apps/X.app/Contents/Info.plist"))).path().chopped(9);
  const QString target = tree.File(QStringLiteral("elsewhere/real.plist"), "p");
  const QString link = tree.Link(QStringLiteral("home/Library/Preferences/x.plist"), target);
  Globals::gShellAppleScript(QStringLiteral("deleteMyself"), bundle, link);
  EXPECT_EQ(messages, QStringList());
  EXPECT_EQ(Trashed(), (QStringList{bundle, link}));
  EXPECT_EQ(Content(target), "p");
}

// Scenarios that need file systems of their own: each runs as root of a user and mount namespace of its
// own (which needs no privilege where the system allows such namespaces), on a small tmpfs mounted at the
// tree's "mnt", which vanishes with it. The scenario gets the bundle's resources as $1 and the mount point
// as $2; what it prints is what the test sees.
class VolumeScriptsTest : public RealScriptsTest {
 protected:
  static bool NamespacesWork() {
    return platform::RunProcess("/usr/bin/unshare", {"-rm", "/bin/sh", "-c", "exit 0"}).exitStatus == 0;
  }
  QByteArray InNamespace(const QByteArray& scenario, const QByteArray& row) {
    const auto run =
        platform::RunProcess("/usr/bin/unshare", {"-rm", "/bin/sh", "-c", scenario, "sh", Resource(""),
                                                  QFile::encodeName(tree.Folder(QStringLiteral("mnt"))), row});
    return run.output + "exit=" + QByteArray::number(run.exitStatus);
  }
};

// Nothing moves when the Trash cannot take the item: a full disk (for a short and a long name), no inode
// left, an item that is a mount point, an item on a second mount of the Trash's own device (which a rename
// cannot cross and mv would copy across). The item stays whole, and no info file or entry is left.
TEST_F(VolumeScriptsTest, WhenTheTrashCannotTakeTheItemItStaysWhole) {
  if (!NamespacesWork()) GTEST_SKIP() << "this system allows no user namespaces";
  const QByteArray scenario = R"sh(
    set -eu
    res=$1 mnt=$2
    mount -t tmpfs -o size=256k,nr_inodes=64 tmpfs "$mnt"
    export XDG_DATA_HOME="$mnt/data"
    mkdir -p "$mnt/data/Trash/files" "$mnt/data/Trash/info" "$mnt/work"
    fill() { cat /dev/zero >"$mnt/fill" 2>/dev/null || :; }
    fill_inodes() { i=0; while true 2>/dev/null >"$mnt/i$i"; do i=$((i + 1)); done; }
    eval "$3"
    bare=${item%/}
    judged=$(cd -P -- "${bare%/*}" && pwd -P)/${bare##*/}
    set +e
    /bin/sh "$res/deleteFolderItem.scpt" "$item" "$judged" 2>/dev/null
    echo "status=$?"
    echo "info=$(ls -A "$mnt/data/Trash/info")"
    echo "files=$(ls -A "$mnt/data/Trash/files")"
    echo "item=$(cat "$check")"
    echo "tops=$(ls -A "$mnt" | grep Trash)"
  )sh";
  const QByteArray longName = QString(80, QChar(0x66F8)).toUtf8();
  const QByteArray rows[] = {
      "item=$mnt/work/item check=$item; printf precious >\"$item\"; fill",
      "item=\"$mnt/work/" + longName + "\" check=$item; printf precious >\"$item\"; fill",
      "item=$mnt/work/item check=$item; printf precious >\"$item\"; fill_inodes",
      "mkdir \"$mnt/work/mp\"; mount -t tmpfs tmpfs \"$mnt/work/mp\"; item=$mnt/work/mp/ check=$mnt/work/mp/x; "
      "printf precious >\"$check\"",
      "mkdir \"$mnt/real\" \"$mnt/view\"; printf precious >\"$mnt/real/item\"; "
      "mount --bind \"$mnt/real\" \"$mnt/view\"; item=$mnt/view/item check=$mnt/real/item",
  };
  for (const QByteArray& row : rows) {
    EXPECT_EQ(InNamespace(scenario, row), "status=4\ninfo=\nfiles=\nitem=precious\ntops=\nexit=0") << row.data();
  }
}

// An item on another volume than the home Trash goes to the Trash at the top of its volume, named from
// there, and is listed under its whole path. A shared ".Trash" serves only when it has the sticky bit; a
// ".Trash-<uid>" that is a link is never written through.
TEST_F(VolumeScriptsTest, AnItemOnAnotherVolumeGoesToTheTrashAtItsTop) {
  if (!NamespacesWork()) GTEST_SKIP() << "this system allows no user namespaces";
  const QByteArray scenario = R"sh(
    set -eu
    res=$1 mnt=$2
    mount -t tmpfs -o size=1m tmpfs "$mnt"
    mkdir -p "$mnt/work/sub dir"
    printf v >"$mnt/work/sub dir/it em"
    eval "$3"
    set +e
    /bin/sh "$res/deleteFolderItem.scpt" "$mnt/work/sub dir/it em" "$mnt/work/sub dir/it em" 2>/dev/null
    echo "status=$?"
    cd "$mnt" && find . | LC_ALL=C sort
    find . -name '*.trashinfo' -exec sed -n 1,2p {} +
    trash-list 2>/dev/null | cut -c21-
  )sh";
  const QByteArray mnt = QFile::encodeName(tree.Path(QStringLiteral("mnt")));
  const QByteArray moved =
      "status=0\n.\n./TRASH\n./TRASH/files\n./TRASH/files/it em\n./TRASH/info\n./TRASH/info/it em.trashinfo\n"
      "./work\n./work/sub dir\n[Trash Info]\nPath=work/sub%20dir/it%20em\n" +
      mnt + "/work/sub dir/it em\nexit=0";
  struct Case {
    QByteArray row;
    QByteArray expected;
  };
  const Case cases[] = {
      {":", QByteArray(moved).replace("TRASH", ".Trash-0")},
      {"mkdir -m 1777 \"$mnt/.Trash\"",
       QByteArray(moved).replace("./TRASH\n", "./.Trash\n./.Trash/0\n").replace("TRASH", ".Trash/0")},
      {"mkdir -m 777 \"$mnt/.Trash\"",
       QByteArray(moved).replace("./TRASH\n", "./.Trash\n./.Trash-0\n").replace("TRASH", ".Trash-0")},
      {"ln -s work \"$mnt/.Trash-0\"", "status=4\n.\n./.Trash-0\n./work\n./work/sub dir\n./work/sub dir/it em\nexit=0"},
  };
  for (const Case& c : cases) EXPECT_EQ(InNamespace(scenario, c.row), c.expected) << c.row.data();
}

// Stand-ins for the session bus and the opener, so the test sees what the script asks of them.
class RevealTest : public RealScriptsTest {
 protected:
  void SetUp() override {
    RealScriptsTest::SetUp();
    standIns.emplace("PATH", QFile::encodeName(tree.Folder(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
    noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  }
  void TearDown() override {
    noBus.reset();
    standIns.reset();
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

  std::optional<testing_support::ScopedEnv> standIns;
  std::optional<testing_support::ScopedEnv> noBus;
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
