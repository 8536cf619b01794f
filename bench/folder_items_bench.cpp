// What the folder walk pays per item, and a case-insensitive lookup that misses, each beside the plain system
// calls that do the same reading, in the same run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "platform/system/FinderInfo.h"
#include "platform/system/FolderItem.h"
#include "shared/Globals.h"

namespace {

// A folder of `count` files, every other one named in Japanese, every tenth with type and creator codes.
class Fixture {
 public:
  explicit Fixture(int count) {
    folder_ = QFile::encodeName(dir_.path()) + "/folder";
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

 private:
  QTemporaryDir dir_;
  QByteArray folder_;
};

const Fixture& Walked() {
  static const Fixture fixture(10000);
  return fixture;
}

const Fixture& Looked() {
  static const Fixture fixture(2000);
  return fixture;
}

// One pass of the walk's tests over every child: exists, visible, name, extension, folder, package, codes.
void BM_WalkPassOverFolder(benchmark::State& state) {
  const platform::FolderItem folder = Walked().Item();
  for (auto _ : state) {
    const platform::FolderListing children = folder.List();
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
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel("vs BM_PlainReaddirFstatatLgetxattr");
}
BENCHMARK(BM_WalkPassOverFolder)->Unit(benchmark::kMillisecond);

// The yardstick: readdir, one fstatat and one lgetxattr per entry, nothing else.
void BM_PlainReaddirFstatatLgetxattr(benchmark::State& state) {
  const QByteArray& folder = Walked().Path();
  for (auto _ : state) {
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
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainReaddirFstatatLgetxattr)->Unit(benchmark::kMillisecond);

// "contents" in a folder without it: the exact name misses, then the case-insensitive search reads the folder.
void BM_CaseInsensitiveLookupThatMisses(benchmark::State& state) {
  const platform::FolderItem folder = Looked().Item();
  for (auto _ : state) {
    const auto child = folder.Child(QStringLiteral("contents"));
    benchmark::DoNotOptimize(child);
  }
  state.SetLabel("vs BM_PlainReaddir");
}
BENCHMARK(BM_CaseInsensitiveLookupThatMisses)->Unit(benchmark::kMicrosecond);

// The yardstick: one plain reading of the same folder.
void BM_PlainReaddir(benchmark::State& state) {
  const QByteArray& folder = Looked().Path();
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.constData());
    int entries = 0;
    while (const dirent* entry = ::readdir(dir)) entries += entry->d_name[0] != '\0';
    ::closedir(dir);
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_PlainReaddir)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
