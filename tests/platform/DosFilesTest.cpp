// DOS files and directories through interrupt 21h: create, create new, open modes, read,
// write, seek, size, truncation by a write of nothing, delete, attributes, handles,
// directories, and the directory search with attributes and wildcards.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <vector>

#include "platform/DosTestSupport.h"

namespace pane {
namespace {

using testing::DosTest;

TEST_F(DosTest, CreateWriteSeekReadAndSize) {
  uint16_t h = 0;
  ASSERT_EQ(Create("C:\\data.bin", h), 0);
  EXPECT_GE(h, 5);  // 0..4 are the standard devices
  EXPECT_EQ(WriteBytes(h, "hello, world").ax, 12);
  EXPECT_EQ(SeekTo(h, 0, 7), 7);
  EXPECT_EQ(ReadBytes(h, 100), "world");  // a short count at the end of the file
  EXPECT_EQ(ReadBytes(h, 100), "");
  EXPECT_EQ(SeekTo(h, 2, 0), 12);  // the size
  EXPECT_EQ(SeekTo(h, 1, -5), 7);
  EXPECT_EQ(SeekTo(h, 2, -13), -1);  // before the start: refused
  EXPECT_EQ(Err(Dos(0x4203, h)), dosInvalidFunction);
  EXPECT_EQ(CloseH(h), 0);
  EXPECT_EQ(CloseH(h), dosInvalidHandle);
  // The name is made in upper case on the host.
  EXPECT_EQ(Slurp(Host("DATA.BIN")), "hello, world");
}

TEST_F(DosTest, SeekBeyondTheEndThenWriteFillsTheGap) {
  uint16_t h = 0;
  ASSERT_EQ(Create("GAP", h), 0);
  EXPECT_EQ(SeekTo(h, 0, 4), 4);
  WriteBytes(h, "x");
  CloseH(h);
  EXPECT_EQ(Slurp(Host("GAP")), std::string("\0\0\0\0x", 5));
}

TEST_F(DosTest, AWriteOfNothingCutsOrExtendsTheFileAtThePosition) {
  uint16_t h = 0;
  ASSERT_EQ(Create("CUT.TXT", h), 0);
  WriteBytes(h, "0123456789");
  SeekTo(h, 0, 4);
  const Registers r = Dos(0x4000, h, 0, Str(""));
  EXPECT_EQ(Err(r), 0);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(SeekTo(h, 2, 0), 4);
  SeekTo(h, 0, 6);
  Dos(0x4000, h, 0, Str(""));
  EXPECT_EQ(SeekTo(h, 2, 0), 6);
  CloseH(h);
  EXPECT_EQ(Slurp(Host("CUT.TXT")), std::string("0123\0\0", 6));
}

TEST_F(DosTest, CreateNewRefusesAnExistingFileAndCreateEmptiesIt) {
  uint16_t h = 0;
  ASSERT_EQ(Create("C:\\KEEP.DAT", h, 0, true), 0);
  WriteBytes(h, "precious");
  CloseH(h);
  EXPECT_EQ(Create("c:\\keep.dat", h, 0, true), dosFileExists);
  EXPECT_EQ(Slurp(Host("KEEP.DAT")), "precious");  // untouched
  ASSERT_EQ(Create("KEEP.DAT", h), 0);
  CloseH(h);
  EXPECT_EQ(Slurp(Host("KEEP.DAT")), "");
  EXPECT_EQ(Create("TEMP", h), dosAccessDenied);  // a directory
}

TEST_F(DosTest, OpenModesAndTheirRefusals) {
  Spit(Host("Mixed.Txt"), "abc");
  uint16_t h = 0;
  ASSERT_EQ(Open("MIXED.TXT", 0, h), 0);  // host names match without regard to case
  EXPECT_EQ(WriteBytes(h, "x").ax, dosAccessDenied);
  EXPECT_TRUE(WriteBytes(h, "x").carry());
  CloseH(h);
  ASSERT_EQ(Open("mixed.txt", 1, h), 0);
  EXPECT_EQ(ReadBytes(h, 3), "<error 5>");
  WriteBytes(h, "X");
  CloseH(h);
  ASSERT_EQ(Open("MIXED.TXT", 2, h), 0);
  EXPECT_EQ(ReadBytes(h, 3), "Xbc");
  CloseH(h);
  EXPECT_EQ(Open("MIXED.TXT", 3, h), dosInvalidAccess);
  EXPECT_EQ(Open("NOSUCH.TXT", 0, h), dosFileNotFound);
  EXPECT_EQ(Open("NODIR\\X.TXT", 0, h), dosPathNotFound);
  EXPECT_EQ(Open("TEMP", 0, h), dosAccessDenied);  // a directory
}

TEST_F(DosTest, ReadOnlyFilesRefuseWritingAndDeleting) {
  uint16_t h = 0;
  ASSERT_EQ(Create("RO.TXT", h, faReadOnly), 0);
  EXPECT_EQ(WriteBytes(h, "made").ax, 4);  // the handle that made it may still write
  CloseH(h);
  Registers a = Dos(0x4300, 0, 0, Str("RO.TXT"));
  EXPECT_EQ(a.cx & faReadOnly, faReadOnly);
  EXPECT_EQ(Open("RO.TXT", 2, h), dosAccessDenied);
  EXPECT_EQ(Create("RO.TXT", h), dosAccessDenied);
  EXPECT_EQ(PathCall(0x4100, "RO.TXT"), dosAccessDenied);
  // Clearing the attribute allows both again.
  EXPECT_EQ(Err(Dos(0x4301, 0, faArchive, Str("RO.TXT"))), 0);
  EXPECT_EQ(Open("RO.TXT", 2, h), 0);
  CloseH(h);
  EXPECT_EQ(PathCall(0x4100, "RO.TXT"), 0);
  EXPECT_FALSE(HostExists(Host("RO.TXT")));
}

TEST_F(DosTest, AttributesOfFilesAndDirectories) {
  uint16_t h = 0;
  Create("A.TXT", h);
  CloseH(h);
  EXPECT_EQ(Dos(0x4300, 0, 0, Str("A.TXT")).cx, faArchive);
  EXPECT_EQ(Err(Dos(0x4301, 0, faHidden | faSysFile, Str("A.TXT"))), 0);
  EXPECT_EQ(Dos(0x4300, 0, 0, Str("A.TXT")).cx, faHidden | faSysFile);
  EXPECT_EQ(Dos(0x4300, 0, 0, Str("TEMP")).cx, faDirectory);
  EXPECT_EQ(Err(Dos(0x4301, 0, faDirectory, Str("A.TXT"))), dosAccessDenied);
  EXPECT_EQ(Err(Dos(0x4301, 0, 0, Str("TEMP"))), dosAccessDenied);
  EXPECT_EQ(Err(Dos(0x4300, 0, 0, Str("NONE.TXT"))), dosFileNotFound);
  EXPECT_EQ(Err(Dos(0x4302, 0, 0, Str("A.TXT"))), dosInvalidFunction);
}

TEST_F(DosTest, DeleteAndRename) {
  uint16_t h = 0;
  Create("OLD.TXT", h);
  WriteBytes(h, "moved");
  CloseH(h);
  Registers r;
  r.ax = 0x5600;
  const FarPtr from = Str("OLD.TXT"), to = Str("C:\\TEMP\\NEW.TXT");
  r.ds = from.seg;
  r.dx = from.ofs;
  r.es = to.seg;
  r.di = to.ofs;
  Intr(0x21, r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(Slurp(Host("TEMP/NEW.TXT")), "moved");
  EXPECT_EQ(PathCall(0x4100, "OLD.TXT"), dosFileNotFound);
  EXPECT_EQ(PathCall(0x4100, "TEMP"), dosAccessDenied);
  EXPECT_EQ(PathCall(0x4100, "TEMP\\NEW.TXT"), 0);
  EXPECT_FALSE(HostExists(Host("TEMP/NEW.TXT")));
}

TEST_F(DosTest, HandlesRunOutAfterTheTableIsFull) {
  std::vector<uint16_t> open;
  uint16_t h = 0, err = 0;
  for (int i = 0; i < 30 && (err = Create("F" + std::to_string(i), h)) == 0; ++i) open.push_back(h);
  EXPECT_EQ(err, dosTooManyOpenFiles);
  EXPECT_EQ(open.size(), 15u);  // 20 handles, 5 of them the standard devices
  CloseH(open[3]);
  EXPECT_EQ(Create("AGAIN", h), 0);
  EXPECT_EQ(h, open[3]);  // the lowest free handle is reused
  EXPECT_EQ(Err(Dos(0x3F00, 99, 1, Buffer(1))), dosInvalidHandle);
  EXPECT_EQ(Err(Dos(0x4000, 20, 1, Buffer(1))), dosInvalidHandle);
}

// Closing a DOS handle closes the host file behind it: cycles of create, two opens of one file
// and close leave the process with the descriptors it had.
TEST_F(DosTest, ClosingAHandleGivesTheHostFileBack) {
  auto hostDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = hostDescriptors();
  for (int i = 0; i < 300; ++i) {
    uint16_t h = 0, g = 0;
    ASSERT_EQ(Create("CYCLE.TXT", h), 0) << i;
    WriteBytes(h, "x");
    ASSERT_EQ(CloseH(h), 0);
    ASSERT_EQ(Open("CYCLE.TXT", 2, h), 0) << i;
    ASSERT_EQ(Open("CYCLE.TXT", 0, g), 0) << i;  // a second handle of the same file
    ASSERT_EQ(CloseH(h), 0);
    ASSERT_EQ(CloseH(g), 0);
  }
  EXPECT_EQ(hostDescriptors(), before);
}

TEST_F(DosTest, StandardHandlesAreDevices) {
  const Registers out = WriteBytes(1, "to the console");
  EXPECT_EQ(out.ax, 14);
  WriteBytes(2, "!");
  EXPECT_EQ(Console(), "to the console!");
  EXPECT_EQ(Dos(0x4400, 1).dx & 0x80, 0x80);  // a device
  EXPECT_EQ(Dos(0x4400, 0).dx & 0x01, 0x01);  // console input
  EXPECT_EQ(Dos(0x4400, 1).dx & 0x02, 0x02);  // console output
  uint16_t h = 0;
  Create("FILE", h);
  EXPECT_EQ(Dos(0x4400, h).dx, 0x02 | 0x40);  // drive C:, not written yet
  WriteBytes(h, "x");
  EXPECT_EQ(Dos(0x4400, h).dx, 0x02);
  EXPECT_EQ(Err(Dos(0x4401, h, 0, NilPtr)), 13);  // a file has no device settings
  EXPECT_EQ(Err(Dos(0x4400, 17)), dosInvalidHandle);
  EXPECT_EQ(ReadBytes(0, 10), "");  // no console input reaches DOS
}

TEST_F(DosTest, DirectoriesAndTheCurrentDirectoryPerDrive) {
  EXPECT_EQ(PathCall(0x3900, "C:\\Work"), 0);
  EXPECT_TRUE(HostExists(Host("WORK")));
  EXPECT_EQ(PathCall(0x3900, "WORK"), dosAccessDenied);  // exists
  EXPECT_EQ(PathCall(0x3900, "NO\\WORK"), dosPathNotFound);
  EXPECT_EQ(PathCall(0x3B00, "work"), 0);
  EXPECT_EQ(PathCall(0x3900, "SUB"), 0);  // relative to the current directory
  EXPECT_TRUE(HostExists(Host("WORK/SUB")));
  EXPECT_EQ(PathCall(0x3B00, "SUB"), 0);
  const FarPtr buf = Buffer(64);
  Registers r;
  r.ax = 0x4700;
  r.ds = buf.seg;
  r.si = buf.ofs;
  Intr(0x21, r);
  EXPECT_FALSE(r.carry());
  EXPECT_STREQ(reinterpret_cast<const char*>(HostPtr(buf)), "WORK\\SUB");
  EXPECT_EQ(PathCall(0x3A00, "C:\\WORK\\SUB"), dosCurrentDirectory);
  EXPECT_EQ(PathCall(0x3B00, "\\"), 0);
  EXPECT_EQ(PathCall(0x3A00, "C:\\WORK"), dosAccessDenied);  // not empty
  EXPECT_EQ(PathCall(0x3A00, "WORK\\SUB"), 0);
  EXPECT_EQ(PathCall(0x3A00, "WORK"), 0);
  EXPECT_FALSE(HostExists(Host("WORK")));
  EXPECT_EQ(PathCall(0x3A00, "C:\\"), dosAccessDenied);  // the root stays
  r.ax = 0x4700;
  r.set_dl(5);  // E: is not mapped
  Intr(0x21, r);
  EXPECT_EQ(Err(r), dosInvalidDrive);
}

// ---- Directory search -----------------------------------------------------------------------

struct Found {
  std::string name;
  uint8_t attr;
  uint32_t size;
};

class DosSearchTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    dta = Buffer(64);
    Dos(0x1A00, 0, 0, dta);
    Spit(Host("README.TXT"), "12345");
    Spit(Host("notes.txt"), "1");
    Spit(Host("PROG.EXE"), "");
    Spit(Host("NOEXT"), "");
    Spit(Host("Long file name.txt"), "not a DOS name");
    ::mkdir(Host("SUBDIR.X").c_str(), 0700);
    Spit(Host("SUBDIR.X/INNER.TXT"), "");
  }
  // Every entry a search returns, in order; the error code that ended it in `end`.
  std::vector<Found> Search(std::string_view pattern, uint8_t attr, uint16_t* end = nullptr) {
    std::vector<Found> out;
    Registers r = Dos(0x4E00, 0, attr, Str(pattern));
    while (!r.carry()) {
      const uint32_t d = dta.Linear();
      out.push_back({reinterpret_cast<const char*>(HostPtr(d + 30)), Mem().ReadB(d + 21),
                     Mem().ReadD(d + 26)});
      r = Dos(0x4F00);
    }
    if (end) *end = r.ax;
    return out;
  }
  static std::vector<std::string> Names(const std::vector<Found>& f) {
    std::vector<std::string> n;
    for (const auto& e : f) n.push_back(e.name);
    return n;
  }
  FarPtr dta;
};

TEST_F(DosSearchTest, WildcardsMatchAsDosMatchesThem) {
  using V = std::vector<std::string>;
  uint16_t end = 0;
  // Plain files only without the directory attribute; host names that are no 8.3 name stay hidden.
  EXPECT_EQ(Names(Search("*.*", 0, &end)), (V{"NOEXT", "NOTES.TXT", "PROG.EXE", "README.TXT"}));
  EXPECT_EQ(end, dosNoMoreFiles);
  EXPECT_EQ(Names(Search("*.TXT", 0)), (V{"NOTES.TXT", "README.TXT"}));
  EXPECT_EQ(Names(Search("?O*.*", 0)), (V{"NOEXT", "NOTES.TXT"}));
  EXPECT_EQ(Names(Search("*", 0)), (V{"NOEXT"}));  // "*" has no extension
  EXPECT_EQ(Names(Search("readme.txt", 0)), (V{"README.TXT"}));
  EXPECT_EQ(Names(Search("C:\\SUBDIR.X\\*.*", 0)), (V{"INNER.TXT"}));
  EXPECT_EQ(Names(Search("PROGRAMS.EXE", 0)), V{});  // "PROGRAMS" is not "PROG"
  EXPECT_TRUE(Search("*.BAK", 0, &end).empty());
  EXPECT_EQ(end, dosNoMoreFiles);
  EXPECT_TRUE(Search("NODIR\\*.*", 0, &end).empty());
  EXPECT_EQ(end, dosPathNotFound);
  const auto readme = Search("README.TXT", 0);
  ASSERT_EQ(readme.size(), 1u);
  EXPECT_EQ(readme[0].size, 5u);
  EXPECT_EQ(readme[0].attr, faArchive);
}

TEST_F(DosSearchTest, DirectoriesAndTheVolumeLabelNeedTheirAttributes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(Search("*.*", faDirectory)),
            (V{"DOS", "NOEXT", "NOTES.TXT", "PROG.EXE", "README.TXT", "SUBDIR.X", "TEMP"}));
  const auto sub = Search("SUBDIR.X", faDirectory);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].attr, faDirectory);
  // A subdirectory lists "." and ".." first.
  EXPECT_EQ(Names(Search("SUBDIR.X\\*.*", faDirectory)), (V{".", "..", "INNER.TXT"}));
  // The volume label alone with exactly its attribute, and only in the root.
  const auto label = Search("*.*", faVolumeID);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].name, "DRIVE_C");
  EXPECT_EQ(label[0].attr, faVolumeID);
  EXPECT_TRUE(Search("SUBDIR.X\\*.*", faVolumeID).empty());
  // Any file: label, directories and files.
  const auto all = Search("*.*", faAnyFile);
  EXPECT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0].name, "DRIVE_C");
  // Hidden files show only with the hidden attribute.
  Dos(0x4301, 0, faHidden, Str("NOEXT"));
  EXPECT_EQ(Names(Search("NOEXT", 0)), V{});
  EXPECT_EQ(Names(Search("NOEXT", faHidden)), V{"NOEXT"});
}

TEST_F(DosSearchTest, SearchesKeepTheirStateInTheDta) {
  // Two searches interleaved through two DTAs, as nested directory walks do.
  const FarPtr other = Buffer(64);
  Registers a = Dos(0x4E00, 0, 0, Str("*.TXT"));
  ASSERT_FALSE(a.carry());
  const std::string first = reinterpret_cast<const char*>(HostPtr(dta.Linear() + 30));
  Dos(0x1A00, 0, 0, other);
  ASSERT_FALSE(Dos(0x4E00, 0, 0, Str("*.EXE")).carry());
  EXPECT_STREQ(reinterpret_cast<const char*>(HostPtr(other.Linear() + 30)), "PROG.EXE");
  Dos(0x1A00, 0, 0, dta);
  ASSERT_FALSE(Dos(0x4F00).carry());
  const std::string second = reinterpret_cast<const char*>(HostPtr(dta.Linear() + 30));
  EXPECT_EQ(std::set<std::string>({first, second}),
            (std::set<std::string>{"NOTES.TXT", "README.TXT"}));
  EXPECT_EQ(Err(Dos(0x4F00)), dosNoMoreFiles);
  // A DTA that holds no search DOS made finds nothing (and reads nothing it should not).
  Mem().Fill(dta.Linear(), 0xEE, 21);
  EXPECT_EQ(Err(Dos(0x4F00)), dosNoMoreFiles);
  // 2Fh tells where the DTA is.
  const Registers g = Dos(0x2F00);
  EXPECT_EQ(FarPtr(g.es, g.bx), dta);
}

TEST_F(DosSearchTest, TheDefaultDtaIsInThePsp) {
  Remake();
  const Registers g = Dos(0x2F00);
  EXPECT_EQ(FarPtr(g.es, g.bx), FarPtr(memmap::kPspSeg, 0x80));
}

}  // namespace
}  // namespace pane
