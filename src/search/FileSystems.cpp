#include "search/FileSystems.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/MountTable.h"

namespace search {

namespace {

constexpr long kTmpfs = 0x01021994;
constexpr long kFuse = 0x65735546;

// statfs f_type of the file systems that hold a user's files.
constexpr long kSearchable[] = {
    0xEF53,      // ext2, ext3, ext4
    0x9123683E,  // btrfs
    0x58465342,  // xfs
    0xF2F52010,  // f2fs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x3434,      // nilfs2
    0x7461636F,  // ocfs2
    0x01161970,  // gfs2
    0x00011954,  // ufs
    0x137F,      // minix
    0x138F,      // minix, 30-character names
    0x2468,      // minix 2
    0x2478,      // minix 2, 30-character names
    0x4D5A,      // minix 3
    0x4244,      // hfs
    0x482B,      // hfsplus
    0x4D44,      // vfat, msdos
    0x2011BAB0,  // exfat
    0x5346544E,  // ntfs, ntfs3
    0x9660,      // iso9660
    0x15013346,  // udf
    0x73717368,  // squashfs
    0xE0F5E1E2,  // erofs
    0x28CD3D45,  // cramfs
    0x6969,      // nfs
    0x517B,      // smb
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2
    0x00C36400,  // ceph
    0x5346414F,  // openafs
    0x6B414653,  // kafs
    0x73757245,  // coda
    0x01021997,  // 9p (shared folders of virtual machines)
    0x786F4256,  // vboxsf
    kFuse,       // user-space disks and shares (ntfs-3g, sshfs, virtiofs); the mount table names the kind
    0x0187,      // autofs: opening its folders mounts what they stand for
    0xF15F,      // ecryptfs
    0x794C7630,  // overlayfs
    0x858458F6,  // ramfs
    kTmpfs,      // tmpfs, and devtmpfs: the mount table tells them apart
    0x5A3C69F0,  // zonefs
};

// The type the mount table gives the device, "" when it cannot be read.
std::string MountType(dev_t dev) {
  std::ifstream file("/proc/self/mountinfo");
  const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string device = std::to_string(major(dev)) + ':' + std::to_string(minor(dev));
  for (const platform::MountEntry& entry : platform::ParseMountTable(table)) {
    if (entry.device == device && !entry.type.empty()) return entry.type;
  }
  return {};
}

}  // namespace

bool FileSystems::SearchableType(long type, const char* mountType) {
  // A type the kernel reports in an unsigned field may arrive sign-extended.
  const long magic = static_cast<long>(static_cast<unsigned long>(type) & 0xFFFFFFFFUL);
  if (std::find(std::begin(kSearchable), std::end(kSearchable), magic) == std::end(kSearchable)) return false;
  // devtmpfs shares tmpfs's type: the kernel's device nodes, not a user's files. lxcfs is a user-space copy of
  // the kernel's views of processes and control groups.
  if (magic == kTmpfs) return std::strcmp(mountType, "devtmpfs") != 0;
  if (magic == kFuse) return std::strcmp(mountType, "fuse.lxcfs") != 0;
  return true;
}

bool FileSystems::Searchable(int fd, dev_t dev) {
  for (const auto& [device, searchable] : known_) {
    if (device == dev) return searchable;
  }
  struct statfs fs {};
  bool searchable = false;
  if (::fstatfs(fd, &fs) == 0) {
    const long type = static_cast<long>(fs.f_type);
    const auto magic = static_cast<long>(static_cast<unsigned long>(type) & 0xFFFFFFFFUL);
    const std::string mountType = magic == kTmpfs || magic == kFuse ? MountType(dev) : std::string();
    searchable = SearchableType(type, mountType.c_str());
  }
  known_.emplace_back(dev, searchable);
  return searchable;
}

}  // namespace search
