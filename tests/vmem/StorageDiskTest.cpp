// The disk storage file and its name: the name format, the directory search ("TMP", its
// parent, the drives with room), creation that never touches an existing file, writes in
// pieces of 65024 bytes (127 sectors), small reads from the sector buffer and large ones in as few DOS
// reads as DOS allows, maxsize, the status codes, and the swap file deleted on every way out
// of the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "platform/dos/Dos.h"
#include "vmem/virtname.h"
#include "vmem/vmdskfile.h"
#include "vmem/vmerror.h"

namespace pane {
namespace {

namespace fs = std::filesystem;
using testing::kBig;

class StorageDiskTest : public testing::StorageTest {
 protected:
  StorageDiskTest() {
    for (char letter : {'C', 'D', 'E'}) {
      std::string tmpl = (fs::temp_directory_path() / "pane-store-XXXXXX").string();
      EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
      roots_[letter - 'C'] = tmpl;
      config.drives.push_back({letter, tmpl});
    }
    fs::create_directory(roots_[0] + "/TEMP");
    fs::create_directory(roots_[1] + "/WORK");
  }
  ~StorageDiskTest() override {
    for (const std::string& r : roots_) fs::remove_all(r);
  }
  void SetTmp(const std::string& value) {
    config.env = {{"TMP", value}};
    Remake();
    Boot();
  }
  // The host path of a full DOS path on C:, D: or E:.
  std::string Host(const std::string& dos) const {
    std::string rest = dos.substr(2);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return roots_[dos[0] - 'C'] + rest;
  }
  // Every file in the host directories of the drives.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const std::string& r : roots_)
      for (const auto& e : fs::recursive_directory_iterator(r))
        if (e.is_regular_file()) out.push_back(e.path().string());
    return out;
  }
  // Writes kb KB to a file on a drive through DOS, so its free space goes down.
  static void FillDrive(const std::string& dosName, int kb) {
    uint8_t* buf = static_cast<uint8_t*>(GetMem(1024));
    FileRec f;
    Assign(f, dosName);
    Rewrite(f, 1);
    for (int i = 0; i < kb; ++i) BlockWrite(f, buf, 1024);
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    FreeMem(buf, 1024);
  }
  // dir followed by a swap file name: "~" seven digits ".V" two digits.
  static bool NameIn(const std::string& name, const std::string& dir) {
    if (name.size() != dir.size() + 12 || name.compare(0, dir.size(), dir) != 0) return false;
    const std::string f = name.substr(dir.size());
    auto digits = [&](std::size_t from, std::size_t n) {
      for (std::size_t i = from; i < from + n; ++i)
        if (f[i] < '0' || f[i] > '9') return false;
      return true;
    };
    return f[0] == '~' && digits(1, 7) && f.compare(8, 2, ".V") == 0 && digits(10, 2);
  }
  std::string roots_[3];
};

TEST(VirtFreshNameTest, HundredthsSecondsMinutesThenHours) {
  EXPECT_EQ(VirtFreshName(14, 5, 9, 7), "~0070905.V14");
  EXPECT_EQ(VirtFreshName(0, 0, 0, 0), "~0000000.V00");
  EXPECT_EQ(VirtFreshName(23, 59, 59, 99), "~0995959.V23");
}

TEST_F(StorageDiskTest, TheDirectoryComesFromTmpOrItsParent) {
  struct Case {
    const char* tmp;
    const char* dir;
  } cases[] = {
      {"C:\\TEMP", "C:\\TEMP\\"},
      {"c:\\temp\\", "C:\\TEMP\\"},
      {"C:\\TEMP\\NOSUCH", "C:\\TEMP\\"},  // not there: its parent
      {"C:\\NOSUCH\\NOSUCH", "C:\\"},      // neither: the current directory
      {"D:\\WORK", "D:\\WORK\\"},
      {"D:", "D:\\"},
      {"\\", "C:\\"},
      {"TEMP", "C:\\TEMP\\"},                // relative to the current directory
      {"Q:\\TEMP", "C:\\"},                  // beyond the last drive
      {"C:\\TEMP\\FILE.TXT", "C:\\TEMP\\"},  // a file is not a directory
  };
  std::ofstream(roots_[0] + "/TEMP/FILE.TXT") << "x";
  for (const Case& c : cases) {
    SetTmp(c.tmp);
    const std::string name = virtname().str();
    EXPECT_TRUE(NameIn(name, c.dir)) << c.tmp << " gave " << name;
  }
}

TEST_F(StorageDiskTest, WithoutTmpAFullCurrentDriveGivesWayToTheNextWithRoom) {
  config.diskFreeKB = 600;  // each drive may grow by 600 KB
  // A floppy drive with room is not a hard disk: the search starts at C:.
  std::string floppy = (fs::temp_directory_path() / "pane-store-XXXXXX").string();
  ASSERT_NE(mkdtemp(floppy.data()), nullptr);
  config.drives.push_back({'A', floppy});
  SetTmp("");
  EXPECT_TRUE(NameIn(virtname().str(), "C:\\"));
  FillDrive("C:\\FILLER", 200);  // C: keeps 400 KB, below the 500,000 bytes wanted
  FillDrive("D:\\WORK\\FILLER", 200);
  EXPECT_TRUE(NameIn(virtname().str(), "E:\\"));
  FillDrive("E:\\FILLER", 200);  // no drive has room: the current directory
  EXPECT_TRUE(NameIn(virtname().str(), "C:\\"));
  EXPECT_EQ(GetCurrentDrive(), 2);  // the drive search put C: back

  // And the store refuses a drive without room, leaving no file behind.
  const auto before = Files();
  EXPECT_EQ(DSKOpen(500000, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_DSK_NOSPACE);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(DSKFileList, nullptr);
  fs::remove_all(floppy);
}

TEST_F(StorageDiskTest, TheSwapFileGoesToTheDriveWithRoom) {
  config.diskFreeKB = 600;
  SetTmp("");
  FillDrive("C:\\FILLER", 200);
  DSKFile f = DSKOpen(500000, kBig);
  ASSERT_NE(f, nullptr) << VMMStatus;
  EXPECT_TRUE(NameIn(f->filename.str(), "D:\\")) << f->filename.str();
  EXPECT_TRUE(fs::exists(Host(f->filename.str())));
  EXPECT_EQ(f->fileattribute, DskTemporary);
  EXPECT_EQ(DSKMinFreeSpace, 500000);
}

TEST_F(StorageDiskTest, AnExistingFileIsNeverOpenedOrEmptied) {
  const std::string taken = virtname().str();  // what the clock gives now
  std::ofstream(Host(taken)) << "KEEP";
  DSKFile f = DSKOpen(1000, kBig);
  ASSERT_NE(f, nullptr) << VMMStatus;
  EXPECT_NE(f->filename.str(), taken);
  std::ifstream in(Host(taken));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "KEEP");

  // A name that appears between the search and the creation: creation refuses it and a
  // fresh name is made.
  int lies = 0, creates = 0;
  testing::Tap(0x21, [&](Registers& r) {
    if (r.ah() == 0x5B) ++creates;
    // The search for the swap file's name does not see the file.
    std::string path;
    for (uint32_t at = FarPtr(r.ds, r.dx).Linear(); Mem().ReadB(at) && path.size() < 128; ++at)
      path += char(Mem().ReadB(at));
    if (r.ah() != 0x4E || lies == 0 || path.find('~') == std::string::npos) return false;
    --lies;
    r.ax = dosNoMoreFiles;
    r.set_carry(true);
    return true;
  });
  const std::string next = virtname().str();
  lies = 0;
  std::ofstream(Host(next)) << "MINE";
  lies = 1;
  creates = 0;
  DSKFile g = DSKOpen(1000, kBig);
  ASSERT_NE(g, nullptr) << VMMStatus;
  EXPECT_EQ(creates, 2);  // the taken name, then a fresh one
  EXPECT_NE(g->filename.str(), next);
  std::ifstream in2(Host(next));
  in2 >> content;
  EXPECT_EQ(content, "MINE");
}

TEST_F(StorageDiskTest, TheSwapFileIsReadableByItsOwnerOnly) {
  DSKFile f = DSKOpen(1000, kBig);
  ASSERT_NE(f, nullptr);
  struct stat st {};
  ASSERT_EQ(stat(Host(f->filename.str()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST_F(StorageDiskTest, AWriteGoesInPiecesOf127Sectors) {
  std::vector<uint16_t> writes;
  VDRVFile f = VDRVOpen(dsktype, 1000, kBig);
  ASSERT_NE(f, nullptr);
  testing::Tap(0x21, [&](Registers& r) {
    if (r.ah() == 0x40) writes.push_back(r.cx);
    return false;
  });
  const uint32_t n = 100'000;
  uint8_t* src = static_cast<uint8_t*>(GetMem(n));
  for (uint32_t i = 0; i < n; ++i) src[i] = uint8_t(i * 31 + (i >> 12));
  VDRVBlockWrite(f, FarOf(src), int32_t(n));
  ASSERT_EQ(VMMStatus, 0);
  EXPECT_EQ(writes, (std::vector<uint16_t>{65024, 34976}));
  EXPECT_EQ(VDRVFileSize(f), int32_t(n));

  uint8_t* dst = static_cast<uint8_t*>(GetMem(n));
  VDRVSeek(f, 0);
  VDRVBlockRead(f, FarOf(dst), int32_t(n));
  ASSERT_EQ(VMMStatus, 0);
  EXPECT_EQ(std::memcmp(src, dst, n), 0);
  VDRVBlockRead(f, FarOf(dst), 1);  // at the end: nothing more to read
  EXPECT_EQ(VMMStatus, VMM_DSK + ioDiskRead);
}

TEST_F(StorageDiskTest, SmallReadsComeFromTheSectorAsTheFileHoldsIt) {
  std::vector<uint16_t> reads;
  VDRVFile f = VDRVOpen(dsktype, 1000, kBig);
  ASSERT_NE(f, nullptr);
  testing::Tap(0x21, [&](Registers& r) {
    if (r.ah() == 0x3F) reads.push_back(r.cx);
    return false;
  });
  const uint32_t n = 100'000;
  uint8_t* file = static_cast<uint8_t*>(GetMem(n));  // what the file should hold
  for (uint32_t i = 0; i < n; ++i) file[i] = uint8_t(i * 29 + (i >> 9));
  uint8_t* in = static_cast<uint8_t*>(GetMem(n));
  auto write = [&](int32_t at, int32_t count, uint8_t seed) {
    for (int32_t i = 0; i < count; ++i) file[at + i] = uint8_t(seed + i);
    VDRVSeek(f, at);
    VDRVBlockWrite(f, FarOf(file + at), count);
    ASSERT_EQ(VMMStatus, 0);
  };
  // The bytes at at, read with or without a seek before, against what the file should hold.
  auto holds = [&](int32_t at, int32_t count, bool seek = true) {
    if (seek) VDRVSeek(f, at);
    std::memset(in, 0xEE, std::size_t(count));
    VDRVBlockRead(f, FarOf(in), count);
    return VMMStatus == 0 && std::memcmp(in, file + at, std::size_t(count)) == 0;
  };
  write(0, 150, 1);
  EXPECT_TRUE(holds(0, 12));
  EXPECT_TRUE(holds(12, 12));
  EXPECT_TRUE(holds(24, 12, false));  // on from where the last read ended
  EXPECT_EQ(reads, std::vector<uint16_t>{512});  // one sector read for all three
  write(6, 12, 40);                              // into the sector
  write(140, 60, 80);                            // over its valid end
  EXPECT_TRUE(holds(0, 200));
  EXPECT_TRUE(holds(190, 10));
  EXPECT_EQ(reads.size(), 1u);
  write(300, 10, 120);  // past a gap the file fills with zeros
  std::memset(file + 200, 0, 100);
  EXPECT_TRUE(holds(290, 20));
  EXPECT_EQ(reads.size(), 2u);
  write(480, 64, 150);
  std::memset(file + 310, 0, 170);
  EXPECT_TRUE(holds(500, 24));  // across the sector's end: read from the file
  EXPECT_EQ(reads.size(), 3u);
  VDRVSeek(f, 544);
  VDRVBlockRead(f, FarOf(in), 1);  // past the file's end
  EXPECT_EQ(VMMStatus, VMM_DSK + ioDiskRead);

  // A large read goes in as few DOS reads as DOS allows, and sees every write.
  write(0, int32_t(n), 7);
  reads.clear();
  EXPECT_TRUE(holds(0, int32_t(n)));
  EXPECT_EQ(reads, (std::vector<uint16_t>{65024, 100000 - 65024}));
  EXPECT_TRUE(holds(20, 12));
}

TEST_F(StorageDiskTest, MaxsizeBoundsSeeksAndWrites) {
  DSKFile f = DSKOpen(1000, 5000);
  ASSERT_NE(f, nullptr);
  DSKSeek(f, 5001);
  EXPECT_EQ(VMMStatus, VMM_DSK_MAXSIZE);
  DSKSeek(f, -1);
  EXPECT_EQ(VMMStatus, VMM_DSK_MAXSIZE);
  DSKSeek(f, 4000);
  EXPECT_EQ(VMMStatus, 0);
  uint8_t* buf = static_cast<uint8_t*>(GetMem(1001));
  DSKBlockWrite(f, FarOf(buf), 1001);
  EXPECT_EQ(VMMStatus, VMM_DSK_MAXSIZE);
  EXPECT_EQ(DSKFileSize(f), 0);
  DSKBlockWrite(f, FarOf(buf), 1000);
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_EQ(DSKFileSize(f), 5000);
  DSKBlockWrite(f, FarPtr(0xFFFF, 0xFFF0), 100);
  EXPECT_EQ(VMMStatus, VMM_DSK + VMM_BADBUFFER);
}

TEST_F(StorageDiskTest, CloseDeletesAndReportsWhatFailed) {
  DSKFile f = DSKOpen(1000, kBig);
  ASSERT_NE(f, nullptr);
  const std::string host = Host(f->filename.str());
  DSKClose(f);
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_FALSE(fs::exists(host));
  EXPECT_EQ(DSKFileList, nullptr);

  DSKFile g = DSKOpen(1000, kBig);
  ASSERT_NE(g, nullptr);
  fs::remove(Host(g->filename.str()));  // gone behind the store's back
  DSKClose(g);
  EXPECT_EQ(VMMStatus, VMM_DSK + dosFileNotFound);
  EXPECT_EQ(DSKFileList, nullptr);
}

TEST_F(StorageDiskTest, TheSwapFileIsDeletedOnEveryWayOut) {
  enum Way { Return, HaltCode, Abort, Terminate, PendingError };
  for (Way way : {Return, HaltCode, Abort, Terminate, PendingError}) {
    std::string names[2];
    const int status = Run([&] {
      Boot();
      DSKFile a = DSKOpen(1000, kBig);
      DSKFile b = DSKOpen(1000, kBig);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      names[0] = a->filename.str();
      names[1] = b->filename.str();
      ASSERT_NE(names[0], names[1]);
      uint8_t* buf = static_cast<uint8_t*>(GetMem(4096));
      DSKBlockWrite(a, FarOf(buf), 4096);
      ASSERT_TRUE(fs::exists(Host(names[0])));
      switch (way) {
        case Return:
          break;
        case HaltCode:
          Halt(5);
        case Abort:
          abortpgm(8501);
        case Terminate:
          std::raise(SIGTERM);  // the machine ends the run at its next wait
          for (;;) WaitForInterrupt();
        case PendingError: {
          FileRec missing;
          Assign(missing, "C:\\NOSUCH.DAT");
          Reset(missing, 1);  // an I/O error left pending at the end
          break;
        }
      }
    });
    const int expected[] = {0, 5, 8501 & 255, 128 + SIGTERM, 0};
    EXPECT_EQ(status, expected[way]) << way;
    EXPECT_FALSE(fs::exists(Host(names[0]))) << way;
    EXPECT_FALSE(fs::exists(Host(names[1]))) << way;
    EXPECT_EQ(DSKFileList, nullptr);
  }
}

}  // namespace
}  // namespace pane
