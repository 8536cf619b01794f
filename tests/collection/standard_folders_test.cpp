// The lookups in Applications, Preferences and Application Support on a real home: what each registers,
// under which kind, in which order, once per run, never a place the removal guard refuses; and their stop.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "mainwindow/WindowTestSupport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/HomeFixture.h"

namespace {

using testing_support::HomeFixture;
using window_test::FreshWindow;
using window_test::RunEnded;
using window_test::ScopedRunBody;
using window_test::WaitFor;

class LookupFixture {
 public:
  // Members are built in declaration order, not in the order of this list: tree_ must be declared
  // before scopedHome_ and home_, which both take it. The worker_ is declared last, so it is
  // released before the window its pWin1 points into.
  LookupFixture() : scopedHome_(tree_), home_(tree_), worker_(std::make_shared<Thread1>()) {
    // Registrations made through the worker land in this window's pFI, which every test reads
    // back.
    worker_->pWin1 = window_.Get();
    worker_->pMode = QStringLiteral("AutoItem");
  }

  // The registered items as "name kind", in index order.
  QStringList Registered() const {
    QStringList names;
    // Each entry holds the found item under "item" and its kind under "kind", so an application
    // package reads as "Editor.app A".
    for (const platform::Dictionary& entry : window_->pFI) {
      names.append(entry.Item(QStringLiteral("item"))->Name() + QLatin1Char(' ') + entry.Text(QStringLiteral("kind")));
    }
    return names;
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome scopedHome_;
  HomeFixture home_;
  platform::ScopedScriptedDialogs dialogs_;
  FreshWindow window_;
  std::shared_ptr<Thread1> worker_;
};

// Only Editor.app and Editor2.APP match directly: the extension is found without regard to case.
// Suite matches through the Editor.app one level inside it and is registered itself, as "AD". The
// dot-named package, the package marked hidden and the classic file are all passed over.
TEST(StandardFoldersTest, ApplicationsAreVisibleFoldersThatMatchOneLevelDeep) {
  LookupFixture f;
  const QByteArray pkg = "APPLqZw1";
  f.home_.Package(QStringLiteral("Applications/Editor.app"), &pkg, nullptr);
  f.home_.Package(QStringLiteral("Applications/Editor2.APP"), &pkg, nullptr);
  f.home_.Package(QStringLiteral("Applications/Suite/Editor.app"), &pkg, nullptr);
  f.home_.Package(QStringLiteral("Applications/.Editor Beta.app"), &pkg, nullptr);
  f.home_.Package(QStringLiteral("Applications/Hidden.app"), &pkg, nullptr);
  // With &&, the classic file is made only if setting FinderInfo worked. codes is false if either
  // step failed.
  const bool codes = f.home_.SetFinderInfo(QStringLiteral("Applications/Hidden.app"), "fold", "", 0x4000) &&
                     f.home_.ClassicFile(QStringLiteral("Applications/Editor Classic"), "APPL", "qZw1");

  // A lookup returns the string it was given with the index of each new registration appended:
  // three new items after "9:" give "9:0:1:2:".
  EXPECT_EQ(f.worker_->GetItemApp(QStringLiteral("9:"), QStringLiteral("Editor"), QStringLiteral("APPLqZw1"), 1),
            QStringLiteral("9:0:1:2:"));
  EXPECT_EQ(f.Registered(),
            (QStringList{QStringLiteral("Editor.app A"), QStringLiteral("Editor2.APP A"), QStringLiteral("Suite AD")}));
  // This is reported after the checks above have run, so their results still count on a file
  // system without FinderInfo.
  if (!codes) ADD_FAILURE() << "the file system keeps no FinderInfo attribute: the hidden cases were not tried";

  // Found again, by another application of the same or a later entry: registered once, under the first.
  EXPECT_EQ(f.worker_->GetItemApp(QStringLiteral("5:"), QStringLiteral("Editor"), QStringLiteral("applqzw1"), 1),
            QStringLiteral("5:"));
  // Nothing was added: the lowercase code still found the same three items, and each was kept
  // once, under the lookup that first registered it.
  EXPECT_EQ(f.window_->pFI.size(), 3u);
}

TEST(StandardFoldersTest, PreferenceItemsPlistsAndApplicationSupportFolders) {
  LookupFixture f;
  for (const char* name : {"Larkpage.plist", "Old LARKPAGE data.PLIST", "Larkpage.plist.lock", "Larkpage.prefs",
                           "Quillet.plist", "QuilletplureX.plist", "LarkpageplureX.plist", ".larkpage.plist"}) {
    f.home_.File(QStringLiteral("Library/Preferences/") + QString::fromUtf8(name), "<plist/>");
  }
  // A link is taken for its target, by the target's name.
  f.tree_.File(QStringLiteral("elsewhere/Larkpage old.plist"), "<plist/>");
  f.tree_.File(QStringLiteral("elsewhere/notes.txt"));
  f.tree_.Link(QStringLiteral("home/Library/Preferences/Settings link"),
               f.tree_.Path(QStringLiteral("elsewhere/Larkpage old.plist")));
  f.tree_.Link(QStringLiteral("home/Library/Preferences/Larkpage link.plist"),
               f.tree_.Path(QStringLiteral("elsewhere/notes.txt")));
  f.home_.Folder(QStringLiteral("Library/Preferences/Larkpage初期設定"));
  f.home_.File(QStringLiteral("Library/Preferences/Glimmet初期設定"), "a file");
  f.home_.Folder(QStringLiteral("Library/Application Support/Larkpage"));

  // Each lookup takes the running string and returns it with the indexes it added.
  struct Case {
    const char* what;
    std::function<QString(Thread1&, const QString&)> lookup;
    QStringList registered;  // by this lookup, in order
  };
  // All cases share one fixture, so registrations pile up and each case's indexes carry on from
  // the ones before it.
  const Case cases[] = {
      {"Preferences folder, found without case",
       [](Thread1& t, const QString& l) { return t.GetItemPref(l, QStringLiteral("LARKPAGE初期設定")); },
       {QStringLiteral("Larkpage初期設定 P")}},
      {"Preferences file",
       [](Thread1& t, const QString& l) { return t.GetItemPref(l, QStringLiteral("Glimmet初期設定")); },
       {QStringLiteral("Glimmet初期設定 P")}},
      {"missing Preferences item",
       [](Thread1& t, const QString& l) { return t.GetItemPref(l, QStringLiteral("Moradex")); },
       {}},
      {"unsafe Preferences name",
       [](Thread1& t, const QString& l) { return t.GetItemPref(l, QStringLiteral("..")); },
       {}},
      {"plists of Larkpage, the edition's mark plays no part",
       [](Thread1& t, const QString& l) { return t.GetItemPlist(l, QStringLiteral("larkpage")); },
       {QStringLiteral(".larkpage.plist PL"), QStringLiteral("Larkpage.plist PL"),
        QStringLiteral("Larkpage.plist.lock PL"), QStringLiteral("LarkpageplureX.plist PL"),
        QStringLiteral("Old LARKPAGE data.PLIST PL"), QStringLiteral("Larkpage old.plist PL")}},
      {"plists of Quillet pass over the edition's",
       [](Thread1& t, const QString& l) { return t.GetItemPlist(l, QStringLiteral("Quillet")); },
       {QStringLiteral("Quillet.plist PL")}},
      {"a plist name that cannot stand for an item registers nothing",
       [](Thread1& t, const QString& l) {
         // Each odd name must hand back l unchanged. Any registration makes the returned text
         // differ from what the case expects.
         for (const QString& odd : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b")}) {
           if (t.GetItemPlist(l, odd) != l) return QStringLiteral("found with ") + odd;
         }
         return l;
       },
       {}},
      {"Application Support folder",
       [](Thread1& t, const QString& l) { return t.GetItemAS(l, QStringLiteral("Larkpage")); },
       {QStringLiteral("Larkpage AS")}},
      {"missing Application Support folder",
       [](Thread1& t, const QString& l) { return t.GetItemAS(l, QStringLiteral("Larkpage Shared")); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = f.window_->pFI.size();
    // The expected string is built from the current size. The Larkpage plist case starts at 2
    // after two single registrations, so its six items give "3:2:3:4:5:6:7:".
    QString expected = QStringLiteral("3:");
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.registered.size()); ++i) {
      expected += QString::number(before + i) + QLatin1Char(':');
    }
    EXPECT_EQ(c.lookup(*f.worker_, QStringLiteral("3:")), expected);
    // Only the entries this case added are compared, so earlier cases cannot hide or fake its
    // result.
    EXPECT_EQ(f.Registered().mid(static_cast<qsizetype>(before)), c.registered);
  }
}

// Case is ignored for every letter, and the three lookups and the register agree on it: an item found by one
// lookup is the same item to another, registered once.
TEST(StandardFoldersTest, EveryLetterIsFoundWithoutRegardToCase) {
  LookupFixture f;
  f.home_.Folder(QStringLiteral("Library/Preferences/éditeur初期設定"));
  f.home_.File(QStringLiteral("Library/Preferences/éditeur.plist"), "<plist/>");
  f.home_.File(QStringLiteral("Library/Preferences/ÉDITEUR Ωmega.PLIST"), "<plist/>");
  f.home_.File(QStringLiteral("Library/Preferences/editeur.plist"), "<plist/>");
  f.home_.Folder(QStringLiteral("Library/Application Support/données ωmega"));

  // An empty input gives a string of indexes alone, counting from 0 on this fresh window.
  EXPECT_EQ(f.worker_->GetItemPref({}, QStringLiteral("Éditeur初期設定")), QStringLiteral("0:"));
  // Among the listed names only "ÉDITEUR Ωmega.PLIST" matches this one when case is ignored, so it
  // is registered as P.
  EXPECT_EQ(f.worker_->GetItemPref({}, QStringLiteral("éditeur ωMEGA.plist")), QStringLiteral("1:"));
  // The file the name lookup found is the same item to the plist lookup.
  EXPECT_EQ(f.worker_->GetItemPlist({}, QStringLiteral("éDITEUR")), QStringLiteral("2:"));
  EXPECT_EQ(f.worker_->GetItemAS({}, QStringLiteral("DONNÉES ΩMEGA")), QStringLiteral("3:"));
  EXPECT_EQ(f.Registered(), (QStringList{QStringLiteral("éditeur初期設定 P"), QStringLiteral("ÉDITEUR Ωmega.PLIST P"),
                                         QStringLiteral("éditeur.plist PL"), QStringLiteral("données ωmega AS")}));

  // Names that differ in a last byte that is no UTF-8 are two items to the register too.
  const QByteArray prefs = platform::EncodeName(f.tree_.Path(QStringLiteral("home/Library/Preferences")));
  // These names cannot be written as QString, so they are made by raw bytes with open and closed
  // at once.
  const QByteArray odd[] = {prefs + "/Bytes.plist\x80", prefs + "/Bytes.plist\x81"};
  for (const QByteArray& path : odd) ::close(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  // The two paths must stay two entries. Matching on decoded names alone would merge them into
  // one.
  EXPECT_EQ(f.worker_->GetItemPlist({}, QStringLiteral("bytes")), QStringLiteral("4:5:"));
  // The files are removed by the same raw bytes they were made with.
  for (const QByteArray& path : odd) ::unlink(path.constData());
}

// Every registration asks the removal guard first: a place the removal must never move adds nothing, and
// an ordinary item beside it still does.
TEST(StandardFoldersTest, PlacesTheGuardRefusesAreNotRegistered) {
  LookupFixture f;
  f.home_.Folder(QStringLiteral("Documents"));
  f.home_.Folder(QStringLiteral("Applications"));
  f.home_.Folder(QStringLiteral("Library/Preferences/Larkpage初期設定"));
  // The path is turned into a FolderItem, and the result of FromNativePath is dereferenced.
  const auto at = [](const QString& path) { return *platform::FolderItem::FromNativePath(path); };
  const QString home = f.tree_.Path(QStringLiteral("home"));
  for (const QString& path : {QStringLiteral("/"), home, home + QStringLiteral("/Library"),
                              home + QStringLiteral("/Library/Preferences"), home + QStringLiteral("/Documents"),
                              home + QStringLiteral("/Applications"), home + QStringLiteral("/.local/share/Trash")}) {
    SCOPED_TRACE(path.toStdString());
    // A refused registration hands its input back unchanged, with no index appended.
    EXPECT_EQ(f.worker_->Register(QStringLiteral("4:"), at(path), QStringLiteral("P")), QStringLiteral("4:"));
  }
  // A catalogue name leads through a link to its target: the home folder and "/" are refused there too.
  f.tree_.Link(QStringLiteral("home/Library/Preferences/Home初期設定"), home);
  f.tree_.Link(QStringLiteral("home/Library/Application Support/Root"), QStringLiteral("/"));
  // The lookup follows the link to the home folder and is refused there. Its empty input comes
  // back empty.
  EXPECT_EQ(f.worker_->GetItemPref({}, QStringLiteral("Home初期設定")), QString());
  EXPECT_EQ(f.worker_->GetItemAS({}, QStringLiteral("Root")), QString());
  // Up to here every attempt was refused.
  EXPECT_TRUE(f.window_->pFI.empty());
  // An ordinary folder under Preferences is accepted, as the first entry.
  EXPECT_EQ(
      f.worker_->Register(QStringLiteral("4:"), at(home + QStringLiteral("/Library/Preferences/Larkpage初期設定")),
                          QStringLiteral("P")),
      QStringLiteral("4:0:"));
}

// With the stop flag set, each lookup that polls ends the worker with the stop mark before it registers.
TEST(StandardFoldersTest, EachPollingLookupStopsTheRun) {
  // Each entry pairs a name for the trace with a lookup that polls.
  const std::pair<const char*, std::function<void(Thread1&)>> lookups[] = {
      {"Applications", [](Thread1& t) { t.GetItemApp({}, QStringLiteral("Editor"), QStringLiteral("APPLqZw1"), 1); }},
      {"Preferences", [](Thread1& t) { t.GetItemPref({}, QStringLiteral("Larkpage初期設定")); }},
      {"plists", [](Thread1& t) { t.GetItemPlist({}, QStringLiteral("Larkpage")); }},
      {"Application Support", [](Thread1& t) { t.GetItemAS({}, QStringLiteral("Larkpage")); }},
  };
  for (const auto& [what, lookup] : lookups) {
    SCOPED_TRACE(what);
    // Each lookup gets a fresh fixture and a fresh home. A stopped run leaves the window in the
    // stopped mode, so the next lookup cannot reuse it.
    LookupFixture f;
    const QByteArray pkg = "APPLqZw1";
    f.home_.Package(QStringLiteral("Applications/Editor.app"), &pkg, nullptr);
    f.home_.Folder(QStringLiteral("Library/Preferences/Larkpage初期設定"));
    f.home_.File(QStringLiteral("Library/Preferences/Larkpage.plist"));
    f.home_.Folder(QStringLiteral("Library/Application Support/Larkpage"));
    bool returned = false;
    // The lambda becomes the worker's run body. It sets the stop flag on the window before calling
    // the lookup.
    ScopedRunBody body([&](Thread1& t) {
      t.pWin1->pStopThread1 = true;
      lookup(t);
      returned = true;
    });
    // This starts the run that executes the body above.
    f.window_->GetItem(QStringLiteral("AutoItem"));
    // If the run never ends, the assertion ends this test here rather than reading a window that
    // is still running.
    ASSERT_TRUE(WaitFor([&] { return RunEnded(*f.window_); }));
    // returned stays false only if the lookup never came back, that is, if it ended the worker.
    EXPECT_FALSE(returned);
    // "killAuto" is the stop mark the ended worker leaves on the window.
    EXPECT_EQ(f.window_->pMode, QStringLiteral("killAuto"));
    EXPECT_TRUE(f.window_->pFI.empty());
  }
}

}  // namespace
