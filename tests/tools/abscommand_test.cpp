#include <gtest/gtest.h>

#include "AbsCommand.h"
#include "platform/system/Process.h"

using abscommand::MountTable;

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

std::string Resolve(std::string_view stored, const MountTable& mounts) {
  std::string error;
  const auto path = abscommand::ResolvePath(stored, mounts, error);
  if (!path) {
    EXPECT_FALSE(error.empty());
  }
  return path.value_or("<none>");
}

TEST(AbsCommandTest, MountTableFieldsAreUnescaped) {
  const std::string text =
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "90 27 8:1 / /media/u/My\\040Disk rw - vfat /dev/sdb1 rw\n"
      "91 27 8:2 / /mnt/back\\134slash rw - ext4 /dev/sdb2 rw\n"
      "garbage\n\n";
  EXPECT_EQ(abscommand::ParseMountInfo(text), (MountTable{"/", "/media/u/My Disk", "/mnt/back\\slash"}));
  EXPECT_FALSE(abscommand::ReadMountTable().empty());
}

TEST(AbsCommandTest, EveryPathFormResolvesToAnAbsoluteNormalisedPath) {
  const MountTable mounts = {"/", "/media/u/My Disk", "/srv/data", "/mnt/Data"};
  struct Case {
    std::string_view stored;
    std::string_view resolved;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/a//b/./c/", "/a/b/c"},
      {"/a/../../b/..", "/"},
      {"/a:b", "/a:b"},
      {"file:///a%20b/%e6%97%A5", "/a b/日"},
      {"FILE://LocalHost/a/../b?query#frag", "/b"},
      {"file:/x/y", "/x/y"},
      {"file://", "/"},
      {"Macintosh HD:Users:taro:Documents:", "/Users/taro/Documents"},
      {"Macintosh HD:", "/"},
      {"Macintosh HD:a::::b", "/b"},
      {"Macintosh HD:a/b:c", "/a:b/c"},
      {"My Disk:Folder:", "/media/u/My Disk/Folder"},
      {"my disk:x", "/media/u/My Disk/x"},
      {"data:x", "/srv/data/x"},
      {"Data:x", "/mnt/Data/x"},
      {"My Disk:::", "/media/u/My Disk"},
      {"file:Users:x", "/Users/x"},
      // Refused:
      {"", "<none>"},
      {"relative/path", "<none>"},
      {"Documents", "<none>"},
      {":relative:hfs", "<none>"},
      {"Vol:..:x", "<none>"},
      {"Vol:.", "<none>"},
      {std::string_view("/a\0b", 4), "<none>"},
      {"file:///a%00b", "<none>"},
      {"file:///a%2", "<none>"},
      {"file:///a%zz", "<none>"},
      {"file://host/a", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.stored, mounts), c.resolved) << c.stored;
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
  const std::string stored = "/a b/'q'\xff\n";
  const auto outcome = abscommand::Run({Hex(stored), std::to_string(stored.size())}, {});
  EXPECT_EQ(outcome.output, "/a\\ b/\\'q\\'\xff\\\n");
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
