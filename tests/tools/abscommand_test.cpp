#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "AbsCommand.h"
#include "platform/system/FolderItem.h"
#include "platform/system/Process.h"
#include "support/TempTree.h"

using abscommand::Volumes;

namespace {

const QByteArray kAbsCommand = QByteArrayLiteral(TAVON_BUNDLE_DIR "/Contents/Applications/absCommand");

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

std::string Resolve(std::string_view stored, const Volumes& volumes) {
  std::string error;
  const auto path = abscommand::ResolvePath(stored, volumes, error);
  if (!path) {
    EXPECT_FALSE(error.empty());
  }
  return path.value_or("<none>");
}

TEST(AbsCommandTest, OnlyRealVolumesMountedWholeAndTheRootLabelNameVolumes) {
  const std::string text =
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "21 27 0:20 / /proc rw - proc proc rw\n"
      "22 27 0:21 / /sys rw - sysfs sysfs rw\n"
      "23 27 0:6 / /dev rw - devtmpfs udev rw\n"
      "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
      "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
      "33 27 0:30 / /run/user/1000 rw shared:5 - tmpfs tmpfs rw\n"
      "34 27 7:1 / /snap/core/123 ro - squashfs /dev/loop1 ro\n"
      "35 27 254:0 /etc/hosts /etc/hosts rw - ext4 /dev/vda rw\n"  // one file bound, not a volume
      "36 27 0:40 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
      "90 27 8:1 / /media/u/My\\040Disk rw shared:7 master:1 - vfat /dev/sdb1 rw\n"
      "91 27 8:2 / /mnt/back\\134slash rw - ext4 /dev/sdb2 rw\n"
      "92 27 0:50 / /srv/share rw - nfs4 host:/export rw\n"
      "garbage\n\n";
  const std::vector<abscommand::Mount> mounts = abscommand::ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 13u);
  EXPECT_EQ(mounts[10], (abscommand::Mount{"/media/u/My Disk", "/", "vfat", "/dev/sdb1"}));
  const std::vector<abscommand::Label> labels = {
      {"Boot Disk", "/dev/vda"}, {"Data", "/dev/sdb2"}, {"Other", "/dev/vdb"}};
  const Volumes volumes = abscommand::VolumesOf(mounts, labels);
  EXPECT_EQ(volumes.mounted, (std::vector<std::string>{"/media/u/My Disk", "/mnt/back\\slash", "/srv/share"}));
  EXPECT_EQ(volumes.rootNames, std::vector<std::string>{"Boot Disk"});
  // A root with no device of its own (a container's overlay) has no name.
  EXPECT_TRUE(abscommand::VolumesOf(abscommand::ParseMountInfo("1 0 0:1 / / rw - overlay overlay rw\n"), labels)
                  .rootNames.empty());
}

TEST(AbsCommandTest, EveryPathFormResolvesToAnAbsoluteNormalisedPath) {
  const Volumes volumes = {{"/media/u/My Disk", "/srv/data", "/mnt/Data"}, {"Macintosh HD"}};
  struct Case {
    std::string_view stored;
    std::string_view resolved;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/a//b/c/", "/a/b/c"},
      {"/a:b", "/a:b"},
      {"file:///a%20b/%e6%97%A5", "/a b/日"},
      {"FILE://LocalHost/a/b?query#frag", "/a/b"},
      {"file:/x/y", "/x/y"},
      {"file://", "/"},
      {"Macintosh HD:Users:taro:Documents:", "/Users/taro/Documents"},
      {"Macintosh HD:", "/"},
      {"macintosh hd:x", "/x"},
      {"Macintosh HD:a/b:c", "/a:b/c"},
      {"My Disk:Folder:", "/media/u/My Disk/Folder"},
      {"my disk:x", "/media/u/My Disk/x"},
      {"data:x", "/srv/data/x"},
      {"Data:x", "/mnt/Data/x"},
      // Refused:
      {"Backup:srv:data:", "<none>"},   // a volume that is not mounted
      {"proc:self:environ", "<none>"},  // no real volume
      {"Users:x", "<none>"},
      {"http://host/a:b", "<none>"},
      {"smb://host/share", "<none>"},
      {"file:x/y", "<none>"},
      {"file:Users:x", "<none>"},
      {"", "<none>"},
      {"relative/path", "<none>"},
      {"Documents", "<none>"},
      {":relative:hfs", "<none>"},
      {std::string_view("/a\0b", 4), "<none>"},
      {"file:///a%00b", "<none>"},
      {"file:///a%2", "<none>"},
      {"file:///a%zz", "<none>"},
      {"file://host/a", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.stored, volumes), c.resolved) << c.stored;
}

// A volume is found by its name without regard to the case of any letter, as an item in a folder is; the exact
// name comes first.
TEST(AbsCommandTest, AVolumeNameIgnoresTheCaseOfEveryLetter) {
  const Volumes volumes = {{"/media/u/Données Été", "/mnt/ÉTÉ", "/mnt/été", "/mnt/Straße"}, {"Système"}};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"DONNÉES ÉTÉ:x", "/media/u/Données Été/x"},
      {"données été:", "/media/u/Données Été"},
      {"été:x", "/mnt/été/x"},
      {"Été:x", "/mnt/ÉTÉ/x"},
      {"SYSTÈME:x", "/x"},
      {"STRASSE:x", "<none>"},
      {"ete:x", "<none>"},
  };
  for (const auto& [stored, resolved] : cases) EXPECT_EQ(Resolve(stored, volumes), resolved) << stored;
}

// The system climbs a ".." from where a link leads, so no form may fold one by its text: "/x/link/../t" is the
// link target's sibling, not /x/t. Every form refuses it, and "." with it, however it is spelled.
TEST(AbsCommandTest, ADotOrDotDotNameIsRefusedInEveryForm) {
  const Volumes volumes = {{"/media/u/My Disk"}, {"Macintosh HD"}};
  const std::string_view refused[] = {
      "/home/u/LinkDir/../Target",
      "/a/../../b/..",
      "/a//b/./c/",
      "/..",
      "/.",
      "/a/.",
      "file:///tmp/%2e%2e/%2e%2e/etc",
      "file:///a/%2E/b",
      "file:///a/%2e",
      "FILE://LocalHost/a/../b?query#frag",
      "file:/a/..",
      "Macintosh HD:..:x",
      "Macintosh HD:.",
      "Macintosh HD:a::b",
      "Macintosh HD:a::::b",
      "My Disk:::",
      "My Disk:Folder::",
  };
  for (const std::string_view stored : refused) EXPECT_EQ(Resolve(stored, volumes), "<none>") << stored;
  // Names that merely hold dots are names like any other.
  EXPECT_EQ(Resolve("/a/.../..b/c.", volumes), "/a/.../..b/c.");
  EXPECT_EQ(Resolve("file:///a/%2e%2e%2e", volumes), "/a/...");
  EXPECT_EQ(Resolve("Macintosh HD:a.:..b", volumes), "/a./..b");

  // Through the real program, beside a real link: exit non-zero, one line on standard error, nothing else.
  testing_support::TempTree tree;
  tree.Folder(QStringLiteral("deep/Target"));
  tree.Folder(QStringLiteral("Target"));
  const std::string link = tree.Path(QStringLiteral("LinkDir")).toStdString();
  ASSERT_EQ(::symlink(tree.Path(QStringLiteral("deep/in")).toStdString().c_str(), link.c_str()), 0);
  tree.Folder(QStringLiteral("deep/in"));
  const std::string stored = link + "/../Target";
  const QByteArray toStdout = QByteArrayLiteral(R"(exec "$0" "$@" 2>&1 >/dev/null)");
  const auto run = platform::RunProcess("/bin/sh", {"-c", toStdout, kAbsCommand, QByteArray::fromStdString(Hex(stored)),
                                                    QByteArray::number(static_cast<qsizetype>(stored.size()))});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_TRUE(run.output.startsWith("absCommand: ") && run.output.endsWith('\n')) << run.output.toStdString();
  EXPECT_EQ(run.output.count('\n'), 1);
  const auto quiet = platform::RunProcess(
      kAbsCommand, {QByteArray::fromStdString(Hex(stored)), QByteArray::number(static_cast<qsizetype>(stored.size()))});
  EXPECT_EQ(quiet.output, "");
}

// Paths stored in Mac Japanese name the folders that the file system names in UTF-8.
TEST(AbsCommandTest, StoredMacJapaneseBytesAnswerTheUtf8Path) {
  testing_support::TempTree tree;
  const std::string folder = tree.Folder(QStringLiteral("Work/ソフト表/日本語")).toStdString();
  const Volumes volumes = {{tree.Path(QStringLiteral("Work")).toStdString()}, {}};
  // "Work:ソフト表:日本語:" in Shift-JIS: "ソ" and "表" end in 0x5C, a backslash in ASCII.
  const std::string stored = "Work:\x83\x5c\x83\x74\x83\x67\x95\x5c:\x93\xfa\x96\x7b\x8c\xea:";
  const auto outcome = abscommand::Run({Hex(stored), std::to_string(stored.size())}, volumes);
  ASSERT_EQ(outcome.status, 0) << outcome.error;
  EXPECT_EQ(outcome.output, abscommand::ShellEscape(folder));
  const auto item = platform::FolderItem::FromShellPath(QString::fromStdString(outcome.output));
  EXPECT_TRUE(item && item->IsFolder());

  // The real program, with a POSIX path; valid UTF-8 stays as it is, bytes neither form reads are refused.
  const std::string posix = tree.Path(QStringLiteral("Work/")).toStdString() + "\x83\x5c\x83\x74\x83\x67\x95\x5c";
  const auto run = platform::RunProcess(
      kAbsCommand, {QByteArray::fromStdString(Hex(posix)), QByteArray::number(static_cast<qsizetype>(posix.size()))});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output.toStdString(),
            abscommand::ShellEscape(tree.Path(QStringLiteral("Work/ソフト表")).toStdString()));
  std::string error;
  EXPECT_EQ(abscommand::AsUtf8("/日本\xe8", error), std::nullopt);  // a cut UTF-8 character is no Shift-JIS
  EXPECT_EQ(abscommand::AsUtf8("/\x83", error), std::nullopt);
  EXPECT_EQ(abscommand::AsUtf8("/日本", error), "/日本");
}

// The same bytes name the same folder whichever form stores them: as they are in a POSIX or an HFS path, raw
// or escaped (in either case of hex digits, or partly) in a file URL. Each is read as UTF-8, else as Mac
// Japanese; what neither reads is refused in every form.
TEST(AbsCommandTest, TheSameBytesNameTheSameFolderInEveryForm) {
  const Volumes volumes = {{}, {"Macintosh HD"}};
  struct Case {
    std::string_view bytes;
    std::string_view name;
  };
  const Case cases[] = {
      {"\xc0\xae\xc0\xae", "ﾀｮﾀｮ"},  // no overlong "..": two Mac Japanese half-width characters
      {"\x82\xa0", "あ"},           {"\xe3\x81\x82", "あ"},
      {"\x83\x5c\x95\x5c", "ソ表"},  // each ends in the byte of a backslash
      {"a\xe8", "<none>"},           // a cut UTF-8 character is no Mac Japanese either
      {"\x82", "<none>"},
  };
  const auto escaped = [](std::string_view bytes, const char* format, size_t from) {
    std::string out(bytes.substr(0, from));
    for (const char c : bytes.substr(from)) {
      char escape[4];
      std::snprintf(escape, sizeof escape, format, static_cast<unsigned char>(c));
      out += escape;
    }
    return out;
  };
  for (const Case& c : cases) {
    const std::string expected = c.name == "<none>" ? "<none>" : "/tmp/" + std::string(c.name) + "/etc";
    const std::string bytes(c.bytes);
    const std::string forms[] = {
        "/tmp/" + bytes + "/etc",
        "file:///tmp/" + bytes + "/etc",
        "file:///tmp/" + escaped(bytes, "%%%02x", 0) + "/etc",
        "file://localhost/tmp/" + escaped(bytes, "%%%02X", 0) + "/etc",
        "file:/tmp/" + escaped(bytes, "%%%02x", 1) + "/etc",
        "Macintosh HD:tmp:" + bytes + ":etc",
    };
    for (const std::string& stored : forms) {
      const auto outcome = abscommand::Run({Hex(stored), std::to_string(stored.size())}, volumes);
      EXPECT_EQ(outcome.status == 0 ? outcome.output : "<none>", expected) << Hex(stored);
    }
  }
}

TEST(AbsCommandTest, ArgumentsMustKeepTheCallingConvention) {
  struct Case {
    std::vector<std::string_view> arguments;
    int status;
  };
  const Case cases[] = {
      {{"2f41", "2"}, 0},
      {{}, abscommand::kUsageError},
      {{"2f41"}, abscommand::kUsageError},
      {{"2f41", "2", "x"}, abscommand::kUsageError},
      {{"2f4", "2"}, abscommand::kUsageError},
      {{"2F41", "2"}, abscommand::kUsageError},
      {{"2g41", "2"}, abscommand::kUsageError},
      {{"2f41", "3"}, abscommand::kUsageError},
      {{"2f41", "02"}, abscommand::kUsageError},
      {{"2f41", "+2"}, abscommand::kUsageError},
      {{"2f41", ""}, abscommand::kUsageError},
      {{"2f41", "18446744073709551618"}, abscommand::kUsageError},
      {{"", "0"}, abscommand::kUnresolvable},
      {{"2f0041", "3"}, abscommand::kUnresolvable},
      {{"41", "1"}, abscommand::kUnresolvable},
  };
  for (const Case& c : cases) {
    const auto outcome = abscommand::Run(c.arguments, {});
    EXPECT_EQ(outcome.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(outcome.output, "/A");
      EXPECT_EQ(outcome.error, "");
    } else {
      EXPECT_EQ(outcome.output, "");
      EXPECT_TRUE(outcome.error.starts_with("absCommand: ") && outcome.error.ends_with('\n'));
      EXPECT_EQ(std::count(outcome.error.begin(), outcome.error.end(), '\n'), 1);
    }
  }
}

TEST(AbsCommandTest, TheOutputEscapesWhatAShellTreatsSpecially) {
  const std::string all = "/ \t\n!\"#$&'()*,;<=>?[\\]^`{|}~%-.日";
  EXPECT_EQ(abscommand::ShellEscape(all),
            "/\\ \\\t\\\n\\!\\\"\\#\\$\\&\\'\\(\\)\\*\\,\\;\\<\\=\\>\\?\\[\\\\\\]\\^\\`\\{\\|\\}\\~%-.日");
  const std::string stored = "/a b/'q'日\n";
  const auto outcome = abscommand::Run({Hex(stored), std::to_string(stored.size())}, {});
  EXPECT_EQ(outcome.output, "/a\\ b/\\'q\\'日\\\n");
}

TEST(AbsCommandTest, TheProgramWritesThePathWithoutALineEndOrOneErrorLine) {
  const auto ok = platform::RunProcess(kAbsCommand, {QByteArray::fromStdString(Hex("/x y")), "4"});
  EXPECT_EQ(ok.exitStatus, 0);
  EXPECT_EQ(ok.output, "/x\\ y");

  const QByteArray toStdout = QByteArrayLiteral(R"(exec "$0" "$@" 2>&1 >/dev/null)");
  const auto bad = platform::RunProcess("/bin/sh", {"-c", toStdout, kAbsCommand, "7265", "2"});
  EXPECT_EQ(bad.exitStatus, abscommand::kUnresolvable);
  EXPECT_EQ(bad.output, "absCommand: a relative path cannot be resolved\n");

  const auto usage = platform::RunProcess(kAbsCommand, {});
  EXPECT_EQ(usage.exitStatus, abscommand::kUsageError);
  EXPECT_EQ(usage.output, "");
}

}  // namespace
