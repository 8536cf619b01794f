// What the folder walk pays per item, and a case-insensitive lookup that misses, each beside the plain system
// calls that do the same reading, measured alternately in the same run. Neither has a goal.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "BenchMain.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/FolderItem.h"
#include "shared/Globals.h"

namespace {

// A folder of `count` files, every other one named in Japanese, every tenth with type and creator codes.
class Fixture {
 public:
  explicit Fixture(int count) : count_(count) {
    folder_ = dir_.NativePath() + "/folder";
    ::mkdir(folder_.constData(), 0700);
    for (int i = 0; i < count; ++i) {
      const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
      const QByteArray name = i % 2 ? "書類ファイル" + number + ".txt" : "document" + number + ".txt";
      const QByteArray path = folder_ + '/' + name;
      ::close(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
      if (i % 10 == 0) platform::WriteFinderInfo(path, "TEXT", "qZw1");
    }
  }
  const QByteArray& Path() const { return folder_; }
  platform::FolderItem Item() const { return *platform::FolderItem::FromNativeBytes(folder_); }
  int Count() const { return count_; }

 private:
  const testing_support::TempFolder dir_{QStringLiteral("tavon-bench-folder")};
  QByteArray folder_;
  int count_;
};

const Fixture& Walked() {
  static const Fixture fixture(10000);
  return fixture;
}

const Fixture& Looked() {
  static const Fixture fixture(2000);
  return fixture;
}

// One pass of the walk's tests over every child: exists, visible, name, extension, folder, package, codes. Keeps
// the fewest children any pass listed.
double WalkPass(const platform::FolderItem& folder, int& fewest) {
  return bench_main::Seconds([&] {
    const platform::FolderListing children = folder.List();
    fewest = std::min(fewest, children.Count());
    int listed = 0;
    for (int i = 1; i <= children.Count(); ++i) {
      const auto child = children.ChildAt(i);
      if (!child || !child->Exists() || !child->Visible()) continue;
      const QString name = child->Name();
      const QString extension = Globals::gExtractExtn(name);
      const bool walk = child->IsFolder() && !Globals::gAppPackage(*child);
      const QString codes = walk ? QString() : Globals::gGetTypeCre(*child);
      listed += static_cast<int>(extension.size() + codes.size());
    }
    benchmark::DoNotOptimize(listed);
  });
}

// The yardstick: readdir, one fstatat and one lgetxattr per entry, nothing else.
double PlainReaddirFstatatLgetxattr(const QByteArray& folder) {
  return bench_main::Seconds([&] {
    DIR* dir = ::opendir(folder.constData());
    int found = 0;
    std::string path;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      path.assign(folder.constData()).append("/").append(entry->d_name);
      unsigned char info[32];
      found += ::lgetxattr(path.c_str(), platform::kFinderInfoAttribute, info, sizeof info) > 0;
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(found);
  });
}

void BM_WalkPassOverFolder(benchmark::State& state) {
  const platform::FolderItem folder = Walked().Item();
  const QByteArray& path = Walked().Path();
  int fewest = INT_MAX;
  bench_main::MeasureAlternately(
      state, [&] { return WalkPass(folder, fewest); }, [&] { return PlainReaddirFstatatLgetxattr(path); });
  state.SetItemsProcessed(state.iterations() * Walked().Count());
  bench_main::CountWork(state, "items", fewest);
}
BENCHMARK(BM_WalkPassOverFolder)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick of a lookup that misses: the same reading with plain calls, the exact name asked for first,
// then every name compared without regard to case. Keeps the fewest names any reading compared.
double PlainLookupThatMisses(const QByteArray& folder, int& fewest) {
  return bench_main::Seconds([&] {
    struct stat st {};
    int found = ::fstatat(AT_FDCWD, (folder + "/contents").constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    int compared = 0;
    if (DIR* dir = ::opendir(folder.constData())) {
      for (; const dirent* entry = ::readdir(dir); ++compared) found += ::strcasecmp(entry->d_name, "contents") == 0;
      ::closedir(dir);
    }
    fewest = std::min(fewest, compared - 2);
    benchmark::DoNotOptimize(found);
  });
}

// "contents" in a folder without it: the exact name misses, then the case-insensitive search reads the folder.
void BM_CaseInsensitiveLookupThatMisses(benchmark::State& state) {
  const platform::FolderItem folder = Looked().Item();
  const QByteArray& path = Looked().Path();
  int fewest = INT_MAX;
  bench_main::MeasureAlternately(
      state,
      [&] {
        return bench_main::Seconds([&] {
          const auto child = folder.Child(QStringLiteral("contents"));
          benchmark::DoNotOptimize(child);
        });
      },
      [&] { return PlainLookupThatMisses(path, fewest); });
  bench_main::CountWork(state, "items", fewest);
}
BENCHMARK(BM_CaseInsensitiveLookupThatMisses)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main::RunBenchmarks(argc, argv); }
