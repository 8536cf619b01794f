// The catalogue walk over hand-made catalogue entries on a real home, run by the real worker: how counts
// are read, which lookups an entry gets, what a later entry finds again, and the list entries it leaves.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>

#include "application/Catalogue.h"
#include "mainwindow/WindowTestSupport.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/HomeFixture.h"

namespace {

using testing_support::HomeFixture;
using testing_support::ScopedCatalogue;
using window_test::FreshWindow;
using window_test::RunEnded;
using window_test::WaitFor;

platform::Dictionary Entry(std::initializer_list<std::pair<const char*, platform::Variant>> values) {
  platform::Dictionary entry;
  for (const auto& [key, value] : values) entry.SetValue(QString::fromLatin1(key), value);
  return entry;
}

QString T(const char* text) { return QString::fromUtf8(text); }

// The value is of that type and equal to it.
template <typename V>
bool Holds(const platform::Variant& value, const V& expected) {
  const V* held = std::get_if<V>(&value);
  return held != nullptr && *held == expected;
}

class WalkFixture {
 public:
  WalkFixture() : scopedHome_(tree_), home_(tree_) {
    for (const char* code : {"APPLaaa1", "APPLaaa2", "APPLaaa3"}) {
      const QByteArray pkgInfo(code);
      home_.Package(QStringLiteral("Applications/") + QString::fromLatin1(code).right(4) + QStringLiteral(".app"),
                    &pkgInfo, nullptr);
    }
    home_.Folder(QStringLiteral("Library/Preferences/Shared初期設定"));
    home_.File(QStringLiteral("Library/Preferences/Shared.plist"), "<plist/>");
    home_.Folder(QStringLiteral("Library/Application Support/Shared"));
  }

  // Runs an automatic collection over the entries and answers the registered items as "name kind".
  QStringList Collect(std::vector<platform::Dictionary> entries) {
    Catalogue::DeriveAppKinds(entries);
    ScopedCatalogue catalogue(std::move(entries));
    window_->GetItem(QStringLiteral("AutoItem"));
    EXPECT_TRUE(WaitFor([&] { return RunEnded(*window_); }));
    EXPECT_EQ(window_->pMode, QStringLiteral("AutoItem"));
    return Registered();
  }

  // The items registered so far, as "name kind".
  QStringList Registered() const {
    QStringList names;
    for (const platform::Dictionary& entry : window_->pFI) {
      names.append(entry.Item(QStringLiteral("item"))->Name() + QLatin1Char(' ') + entry.Text(QStringLiteral("kind")));
    }
    return names;
  }

  // The group rows' texts with their index lists.
  QStringList Groups() const {
    QStringList groups;
    for (const platform::Dictionary& entry : window_->pList) {
      if (entry.HasKey(QStringLiteral("Cell"))) {
        groups.append(entry.Text(QStringLiteral("Fname")) + QLatin1Char(' ') + entry.Text(QStringLiteral("Cell")));
      }
    }
    return groups;
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome scopedHome_;
  HomeFixture home_;
  platform::ScopedScriptedDialogs dialogs_;
  FreshWindow window_;
};

// Three applications, counted by the count's text.
platform::Dictionary Apps(const platform::Variant& count) {
  return Entry({{"appLabel", T("Apps")},
                {"appCount", count},
                {"appName1", T("")},
                {"appType1", T("APPLaaa1")},
                {"appName2", T("")},
                {"apptype2", T("APPLaaa2")},  // keys are found without regard to case
                {"appName3", T("")},
                {"appType3", T("APPLaaa3")},
                {"prefName", T("Nothing")},
                {"plistNam", T("Nothing")},
                {"docCount", T("0")}});
}

TEST(CatalogueWalkTest, CountsAreTheirTextsWholePart) {
  const std::pair<platform::Variant, QStringList> cases[] = {
      {T("2.9"), {T("aaa1.app A"), T("aaa2.app A")}},
      {T("3"), {T("aaa1.app A"), T("aaa2.app A"), T("aaa3.app A")}},
      {qint64{1}, {T("aaa1.app A")}},
      {T("abc"), {}},
      {T("-1"), {}},
      {T("0"), {}},
  };
  for (const auto& [count, expected] : cases) {
    WalkFixture f;
    EXPECT_EQ(f.Collect({Apps(count)}), expected);
  }
}

TEST(CatalogueWalkTest, ApplicationSupportOnlyWithItsCount) {
  const auto entry = [](std::optional<QString> count) {
    platform::Dictionary e = Entry({{"appLabel", T("Shared")},
                                    {"appCount", T("0")},
                                    {"prefName", T("Shared初期設定")},
                                    {"plistNam", T("Shared")},
                                    {"apSpName1", T("Shared")},
                                    {"docCount", T("0")}});
    if (count) e.SetValue(QStringLiteral("apSpCount"), *count);
    return e;
  };
  const QStringList prefs{T("Shared初期設定 P"), T("Shared.plist PL")};
  for (const auto& [count, expected] :
       {std::pair{std::optional<QString>(), prefs}, std::pair{std::optional<QString>(T("0")), prefs},
        std::pair{std::optional<QString>(T("1")), prefs + QStringList{T("Shared AS")}}}) {
    WalkFixture f;
    EXPECT_EQ(f.Collect({entry(count)}), expected) << count.value_or(T("(none)")).toStdString();
  }
}

// Lookup order within an entry; what a later entry finds again stays under the earlier one, and an entry
// that finds nothing new gets no group. An application type of neither form has no kind and ends nothing.
TEST(CatalogueWalkTest, EntriesInOrderEachItemUnderTheFirstThatFoundIt) {
  WalkFixture f;
  platform::Dictionary first = Apps(T("1"));
  first.SetValue(QStringLiteral("appLabel"), T("First"));
  first.SetValue(QStringLiteral("prefName"), T("shared初期設定"));
  first.SetValue(QStringLiteral("plistNam"), T("Shared"));
  first.SetValue(QStringLiteral("apSpCount"), T("1"));
  first.SetValue(QStringLiteral("apSpName1"), T("Shared"));
  platform::Dictionary second = first;
  second.SetValue(QStringLiteral("appLabel"), T("Second"));
  second.SetValue(QStringLiteral("appCount"), T("2"));
  second.SetValue(QStringLiteral("appType1"), T("no kind"));
  platform::Dictionary third = second;
  third.SetValue(QStringLiteral("appLabel"), T("Third"));

  EXPECT_EQ(
      f.Collect({Entry({}), first, second, third}),
      (QStringList{T("aaa1.app A"), T("Shared初期設定 P"), T("Shared.plist PL"), T("Shared AS"), T("aaa2.app A")}));
  EXPECT_EQ(f.Groups(), (QStringList{T("First 0:1:2:3:"), T("Second 4:")}));
  EXPECT_EQ(f.window_->pList.size(), 7u);
}

// An entry of the applications of these types, with any name, and nothing else to find.
platform::Dictionary AppsOfTypes(const QString& label, const QStringList& types) {
  platform::Dictionary e = Entry({{"appLabel", label},
                                  {"appCount", QString::number(types.size())},
                                  {"prefName", T("Nothing")},
                                  {"plistNam", T("Nothing")},
                                  {"docCount", T("0")}});
  for (int n = 1; n <= types.size(); ++n) {
    e.SetValue(Catalogue::Key("appName", n), T(""));
    e.SetValue(Catalogue::Key("appType", n), types[n - 1]);
  }
  return e;
}

// A collection of one entry of the applications of these types, stepped yield by yield; the change is made once,
// as soon as the first item is registered. Answers the items registered as "name kind", none when the change was
// never made.
std::optional<QStringList> CollectChangingAfterTheFirst(WalkFixture& f, const QStringList& types,
                                                        const std::function<void()>& change) {
  std::vector<platform::Dictionary> entries{AppsOfTypes(T("Apps"), types)};
  Catalogue::DeriveAppKinds(entries);
  const ScopedCatalogue catalogue(std::move(entries));
  bool changed = false;
  window_test::StepCollection(f.window_.Get(), QStringLiteral("AutoItem"), std::nullopt, [&] {
    if (changed || f.window_->pFI.size() != 1) return;
    change();
    changed = true;
  });
  if (!changed) return std::nullopt;
  return f.Registered();
}

// Every application of every entry finds in Applications the candidates in listing order, hidden ones, dot names and
// files passed over, a plain folder registered for the application inside it. The next run reads the folder afresh.
TEST(CatalogueWalkTest, EveryApplicationLookupOfARunFindsWhatAFreshReadingFinds) {
  WalkFixture f;
  const QByteArray aaa1 = "APPLaaa1";
  const QByteArray aaa3 = "APPLaaa3";
  f.home_.Package(T("Applications/Zed.app"), &aaa1, nullptr);
  f.home_.Package(T("Applications/.aaa1 copy.app"), &aaa1, nullptr);
  f.home_.Package(T("Applications/Bundle/Inner.app"), &aaa3, nullptr);
  f.home_.Package(T("Applications/Hidden.app"), &aaa1, nullptr);
  const bool codes = f.home_.SetFinderInfo(T("Applications/Hidden.app"), "fold", "", 0x4000) &&
                     f.home_.ClassicFile(T("Applications/classic"), "APPL", "aaa1");
  const std::vector<platform::Dictionary> entries{
      AppsOfTypes(T("First"), {T("APPLaaa1"), T("APPLaaa3")}),
      AppsOfTypes(T("Second"), {T("APPLaaa3"), T("applaaa1"), T("APPLaaa2")})};

  EXPECT_EQ(f.Collect(entries),
            (QStringList{T("Zed.app A"), T("aaa1.app A"), T("Bundle AD"), T("aaa3.app A"), T("aaa2.app A")}));
  EXPECT_EQ(f.Groups(), (QStringList{T("First 0:1:2:3:"), T("Second 4:")}));

  QDir(f.tree_.Path(T("home/Applications/Zed.app"))).removeRecursively();
  const QByteArray aaa2 = "APPLaaa2";
  f.home_.Package(T("Applications/New.app"), &aaa2, nullptr);
  EXPECT_EQ(f.Collect(entries),
            (QStringList{T("aaa1.app A"), T("Bundle AD"), T("aaa3.app A"), T("New.app A"), T("aaa2.app A")}));
  EXPECT_EQ(f.Groups(), (QStringList{T("First 0:1:2:"), T("Second 3:4:")}));
  if (!codes) ADD_FAILURE() << "the file system keeps no FinderInfo attribute: the hidden cases were not tried";
}

// Each application of a run lists Applications and reads its candidates' codes again: a package renamed, given
// another code or added after the run's first lookup is found as it is by then. The run is stepped yield by
// yield, and the disk changed once the first application is registered.
TEST(CatalogueWalkTest, EachApplicationLookupFindsApplicationsAsTheyAreThen) {
  WalkFixture f;
  const auto found = CollectChangingAfterTheFirst(f, {T("APPLaaa1"), T("APPLaaa2"), T("APPLccc1"), T("APPLnew1")}, [&] {
    const QString apps = f.tree_.Path(T("home/Applications/"));
    ASSERT_TRUE(QDir().rename(apps + T("aaa2.app"), apps + T("Renamed.app")));
    f.home_.File(T("Applications/aaa3.app/Contents/PkgInfo"), "APPLccc1");
    const QByteArray added = "APPLnew1";
    f.home_.Package(T("Applications/New.app"), &added, nullptr);
  });
  EXPECT_EQ(found, std::optional<QStringList>({T("aaa1.app A"), T("Renamed.app A"), T("aaa3.app A"), T("New.app A")}));
}

// Within one lookup each pass counts Applications as it is then: a package added while the lookup runs is found
// by that same lookup, and packages removed meanwhile are not. The disk changes once the first one is registered.
TEST(CatalogueWalkTest, AnApplicationLookupSeesPackagesAddedAndRemovedDuringIt) {
  WalkFixture f;
  const QByteArray code = "APPLttt1";
  for (const char* name : {"b.app", "c.app", "d.app", "y.app"}) {
    f.home_.Package(T("Applications/") + T(name), &code, nullptr);
  }
  const auto found = CollectChangingAfterTheFirst(f, {T("APPLttt1")}, [&] {
    for (const char* name : {"d.app", "y.app"}) {
      ASSERT_TRUE(QDir(f.tree_.Path(T("home/Applications/") + T(name))).removeRecursively());
    }
    f.home_.Package(T("Applications/z.app"), &code, nullptr);
  });
  EXPECT_EQ(found, std::optional<QStringList>({T("b.app A"), T("c.app A"), T("z.app A")}));
}

// A child replaced during the lookup is taken as it is then: a file that became a package is registered, and a
// package that became a link stands for the package the link leads to, registered under that one's name.
TEST(CatalogueWalkTest, AnApplicationLookupTakesAChildReplacedDuringItAsItIsThen) {
  WalkFixture f;
  const QByteArray code = "APPLttt1";
  for (const char* name : {"b.app", "d.app"}) f.home_.Package(T("Applications/") + T(name), &code, nullptr);
  f.home_.File(T("Applications/c.app"), "APPLttt1");
  f.home_.Package(T("Elsewhere/e.app"), &code, nullptr);
  const auto found = CollectChangingAfterTheFirst(f, {T("APPLttt1")}, [&] {
    const QString apps = f.tree_.Path(T("home/Applications/"));
    ASSERT_TRUE(QFile::remove(apps + T("c.app")));
    f.home_.Package(T("Applications/c.app"), &code, nullptr);
    ASSERT_TRUE(QDir(apps + T("d.app")).removeRecursively());
    ASSERT_TRUE(QFile::link(f.tree_.Path(T("home/Elsewhere/e.app")), apps + T("d.app")));
  });
  EXPECT_EQ(found, std::optional<QStringList>({T("b.app A"), T("c.app A"), T("e.app A")}));
}

// The folder test counts the folder's children before each pass too: an application put in the folder while the
// test runs makes it hold, where the one listing read at its start held none.
TEST(CatalogueWalkTest, TheFolderTestSeesAnApplicationAddedDuringIt) {
  WalkFixture f;
  const QByteArray other = "APPLxxx1";
  const QByteArray code = "APPLttt1";
  f.home_.Package(T("Applications/Suite/a.app"), &other, nullptr);
  f.home_.Package(T("Applications/Suite/y.app"), &other, nullptr);
  const platform::FolderItem suite = f.home_.Item(T("Applications/Suite"));
  std::optional<bool> found;
  const window_test::ScopedRunBody body([&](Thread1& worker) { found = worker.MatchAppD(suite, T("APPLttt1")); });
  bool changed = false;
  window_test::StepCollection(f.window_.Get(), QStringLiteral("AutoItem"), std::nullopt, [&] {
    if (changed) return;
    ASSERT_TRUE(QDir(f.tree_.Path(T("home/Applications/Suite/y.app"))).removeRecursively());
    f.home_.Package(T("Applications/Suite/z.app"), &code, nullptr);
    changed = true;
  });
  EXPECT_EQ(found, std::optional<bool>(true));
}

// A name that cannot stand for an item finds nothing, whether it is the Preferences name, the plist name
// (where "." or ".." would be in every preference file's name) or an Application Support folder; the entry's
// application and other folders are still found.
TEST(CatalogueWalkTest, AnOddNameFindsNothingAndTheEntrysOtherNamesStillCount) {
  const auto file = [](const QByteArray& pref, const QByteArray& plist, const QByteArray& folder) {
    return "Odd\n1\nx\nAPPLaaa1\n0\n" + pref + "\n" + plist + "\n2\n" + folder + "\nShared\n";
  };
  const QStringList found{T("aaa1.app A"), T("Shared AS")};
  for (const QByteArray& name : {QByteArray("."), QByteArray(".."), QByteArray("/"), QByteArray("a/b"),
                                 QByteArray("../Shared"), QByteArray("Shared/.")}) {
    WalkFixture f;
    EXPECT_EQ(f.Collect(Catalogue::Read(file(name, name, name))), found) << name.constData();
    EXPECT_EQ(f.Groups(), QStringList{T("Odd 0:1:")});
  }
  WalkFixture f;
  EXPECT_EQ(f.Collect(Catalogue::Read(file(".", "..", ""))), found) << "a blank folder name";
}

TEST(CatalogueWalkTest, AnEmptyCatalogueListsNothing) {
  WalkFixture f;
  EXPECT_TRUE(f.Collect({}).isEmpty());
  EXPECT_TRUE(f.window_->pList.empty());
  EXPECT_EQ(f.window_->Listbox1()->ListCount(), 0);
}

// The list entries of one catalogue entry, straight from the registered items.
TEST(SetItemTest, GroupThenChildrenInListOrder) {
  WalkFixture f;
  const auto worker = std::make_shared<Thread1>();
  worker->pWin1 = f.window_.Get();
  const QStringList kinds{T("A"), T("AD"), T("P"), T("PL"), T("AS"), T("DD"), T("pl"), T("a")};
  for (int i = 0; i < kinds.size(); ++i) {
    const QString path = f.home_.File(QStringLiteral("item%1").arg(i), "x");
    platform::Dictionary entry;
    entry.SetValue(QStringLiteral("item"), *platform::FolderItem::FromNativePath(path));
    entry.SetValue(QStringLiteral("kind"), kinds[i]);
    f.window_->pFI.push_back(entry);
  }
  QFile::remove(f.tree_.Path(QStringLiteral("home/item7")));  // gone since it was found

  worker->SetItem({}, T("Nothing"));
  EXPECT_TRUE(f.window_->pList.empty());

  worker->SetItem(T("7:3:0:1:2:4:5:6:"), T("Family"));
  worker->SetItem(T("1"), T("Last field without its colon"));
  const std::vector<platform::Dictionary>& list = f.window_->pList;
  ASSERT_EQ(list.size(), 10u);

  EXPECT_EQ(list[0].Text(T("Fname")), T("Family"));
  EXPECT_EQ(list[0].Text(T("Cell")), T("7:3:0:1:2:4:5:6:"));
  EXPECT_FALSE(list[0].HasKey(T("Cell5")));
  EXPECT_EQ(list[9].Text(T("Cell")), T("1"));
  for (const platform::Dictionary& entry : list) {
    EXPECT_TRUE(Holds(entry.Value(T("CellType")), qint64{2}));
    EXPECT_TRUE(Holds(entry.Value(T("CellCheck")), true));
  }

  const struct {
    const char* index;
    const char* label;
  } children[] = {{"7", "アプリケーション（単体）"},
                  {"3", "plist"},
                  {"0", "アプリケーション（単体）"},
                  {"1", "アプリケーション（フォルダ）"},
                  {"2", "初期設定フォルダ"},
                  {"4", "App. Supportフォルダ"},
                  {"5", "書類"},
                  {"6", "plist"}};
  for (std::size_t i = 0; i < 8; ++i) {
    const platform::Dictionary& child = list[i + 1];
    SCOPED_TRACE(children[i].index);
    EXPECT_EQ(child.Text(T("Fname")), T("item") + T(children[i].index));
    EXPECT_TRUE(Holds(child.Value(T("Cell5")), T(children[i].index)));
    EXPECT_EQ(child.Text(T("Cell2")), T(children[i].label));
    EXPECT_EQ(child.Text(T("Cell4")), kinds[QString::fromLatin1(children[i].index).toInt()]);
    EXPECT_FALSE(child.Text(T("Cell1")).isEmpty());
    EXPECT_TRUE(child.Image(T("Picture")).has_value());
    EXPECT_FALSE(child.HasKey(T("Cell")));
  }
}

}  // namespace
