// The runtime's DOS helpers over interrupt 21h: untyped files with records and IOResult,
// the search with a SearchRec, FSearch along PATH, FExpand, directories, attributes.
#include <vector>

#include "platform/DosTestSupport.h"

namespace pane {
namespace {

using testing::DosTest;

// Rewrite sets the record size to 4 bytes, so each count, position and size passed to or read from
// f below is in records, not bytes; only the host file size at the end is in bytes.
TEST_F(DosTest, UntypedFilesInRecords) {
  FileRec f;
  Assign(f, "C:\\TEMP\\REC.DAT");
  Rewrite(f, 4);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(f.Mode, fmInOut);
  // 4000 bytes are 1000 records of 4.
  std::vector<uint8_t> host(4000);  // outside machine memory: goes through the scratch area
  for (std::size_t i = 0; i < host.size(); ++i) host[i] = uint8_t(i * 7);
  BlockWrite(f, host.data(), 1000);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(FileSize(f), 1000);
  EXPECT_EQ(FilePos(f), 1000);
  Seek(f, 10);
  EXPECT_EQ(FilePos(f), 10);
  uint8_t* inMachine = static_cast<uint8_t*>(GetMem(40));  // used in place
  BlockRead(f, inMachine, 10);
  EXPECT_EQ(IOResult(), 0);
  // Record 10 starts at byte 40, and 10 records fill the 40 bytes.
  EXPECT_TRUE(std::equal(inMachine, inMachine + 40, host.begin() + 40));
  // Past the end: with a result the count tells; without it the read is an error.
  Seek(f, 998);
  // Preset to a value the read cannot give, so the 2 (1000 - 998 records left) must come from the
  // call.
  uint16_t got = 99;
  BlockRead(f, inMachine, 10, &got);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(IOResult(), 0);
  // Back to the same two last records, so that this read also falls short rather than starting at
  // the end.
  Seek(f, 998);
  BlockRead(f, inMachine, 10);
  EXPECT_EQ(IOResult(), ioDiskRead);
  Seek(f, 500);
  Truncate(f);
  EXPECT_EQ(FileSize(f), 500);
  Close(f);
  EXPECT_EQ(f.Mode, fmClosed);
  // 500 records of 4 bytes are left after the cut.
  EXPECT_EQ(Slurp(Host("TEMP/REC.DAT")).size(), 2000u);
  FilePos(f);
  EXPECT_EQ(IOResult(), ioFileNotOpen);
}

TEST_F(DosTest, AnErrorStaysPendingUntilIOResultReadsIt) {
  FileRec f;
  Assign(f, "MISSING.DAT");
  Reset(f, 1);
  FileRec g;
  Assign(g, "MADE.DAT");
  Rewrite(g, 1);  // skipped: an error is pending
  EXPECT_EQ(g.Mode, fmClosed);
  EXPECT_FALSE(HostExists(Host("MADE.DAT")));
  EXPECT_EQ(IOResult(), dosFileNotFound);
  // The first IOResult returned the error and cleared it, which lets the second Rewrite run.
  EXPECT_EQ(IOResult(), 0);
  Rewrite(g, 1);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(HostExists(Host("MADE.DAT")));
  Close(g);
}

TEST_F(DosTest, ResetOpensWithFileModeAndRewriteNewKeepsExistingFiles) {
  Spit(Host("KEEP.DAT"), "keep");
  FileRec f;
  Assign(f, "KEEP.DAT");
  RewriteNew(f, 1);
  // This read also clears the error; left pending, it would make the Reset below a no-op.
  EXPECT_EQ(IOResult(), dosFileExists);
  EXPECT_EQ(Slurp(Host("KEEP.DAT")), "keep");
  // Mode 0 opens for reading only, so the write fails while the read still works.
  FileMode = 0;
  Reset(f, 1);
  ASSERT_EQ(IOResult(), 0);
  BlockWrite(f, "x", 1);
  EXPECT_EQ(IOResult(), dosAccessDenied);
  // Zeroed and longer than the 4 bytes read, so the text ends in a null for the string comparison.
  char buf[8] = {};
  BlockRead(f, buf, 4);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_STREQ(buf, "keep");
  Close(f);
  Rename(f, "C:\\TEMP\\KEPT.DAT");
  EXPECT_EQ(IOResult(), 0);
  // The record takes the new name, which is how Erase finds the moved file.
  EXPECT_EQ(f.Name, "C:\\TEMP\\KEPT.DAT");
  EXPECT_EQ(Slurp(Host("TEMP/KEPT.DAT")), "keep");
  Erase(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(HostExists(Host("TEMP/KEPT.DAT")));
  Erase(f);
  EXPECT_EQ(IOResult(), dosFileNotFound);
}

TEST_F(DosTest, NamesThatCannotBeDosPathsNeverReachDos) {
  FileRec f;
  // The explicit length keeps the embedded null: 8 + 1 + 17 = 26 characters. Cut at the null, the
  // name would be a valid SAFE.TXT, so the test also checks that no such file appears.
  Assign(f, std::string("SAFE.TXT\0/../../etc/passwd", 26));
  EXPECT_EQ(f.BadName, 1);
  Rewrite(f, 1);
  EXPECT_EQ(IOResult(), dosPathNotFound);
  EXPECT_FALSE(HostExists(Host("SAFE.TXT")));
  Assign(f, std::string(200, 'A'));
  Reset(f, 1);
  EXPECT_EQ(IOResult(), dosPathNotFound);
  SearchRec s{};
  FindFirst(std::string("*.*\0", 4), faAnyFile, s);
  // The search and attribute helpers report through DosError, not IOResult.
  EXPECT_EQ(DosError, dosPathNotFound);
  uint16_t attr = 0;
  GetFAttr(std::string("TEMP\0X", 6), attr);
  EXPECT_EQ(DosError, dosPathNotFound);
}

TEST_F(DosTest, SearchRecWalksADirectory) {
  Spit(Host("TEMP/B.TXT"), "bb");
  Spit(Host("TEMP/A.TXT"), "a");
  SearchRec s{};
  std::vector<std::string> names;
  FindFirst("C:\\TEMP\\*.TXT", faAnyFile, s);
  while (DosError == 0) {
    names.push_back(s.Name.str());
    if (s.Name == "B.TXT") {
      EXPECT_EQ(s.Size, 2);
      EXPECT_EQ(s.Attr, faArchive);
      EXPECT_NE(s.Time, 0);  // the host file's time, DOS-packed
    }
    FindNext(s);
  }
  EXPECT_EQ(DosError, dosNoMoreFiles);
  // B.TXT was made first, yet the search gives the names in sorted order.
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  // The program's own DTA is left where it was.
  Registers r;
  r.ax = 0x2F00;
  Intr(0x21, r);
  EXPECT_EQ(FarPtr(r.es, r.bx), FarPtr(memmap::kPspSeg, 0x80));
}

TEST_F(DosTest, FSearchLooksInTheCurrentDirectoryThenTheList) {
  Spit(Host("DOS/GRVGA256.PGI"), "driver");
  ::mkdir(Host("DOS/ADIR.PGI").c_str(), 0700);
  EXPECT_EQ(FSearch("GRVGA256.PGI", GetEnv("PATH").view()), "C:\\DOS\\GRVGA256.PGI");
  EXPECT_EQ(FSearch("ADIR.PGI", GetEnv("PATH").view()), "");  // a directory is no file
  // Directories without the file, an unmapped drive and a bare drive letter are passed over
  // without stopping the search.
  EXPECT_EQ(FSearch("NONE.PGI", "C:\\DOS;C:\\;Q:\\;C:"), "");
  Spit(Host("HERE.PGI"), "");
  // A hit in the current directory comes back as the bare name, with no path added.
  EXPECT_EQ(FSearch("HERE.PGI", "C:\\DOS"), "HERE.PGI");
  // A list entry that already ends in a backslash gets no second one.
  EXPECT_EQ(FSearch("GRVGA256.PGI", "C:\\TEMP;C:\\DOS\\"), "C:\\DOS\\GRVGA256.PGI");
}

TEST_F(DosTest, FExpandGivesTheFullPath) {
  EXPECT_EQ(FExpand("c:\\temp\\..\\dos\\.\\x.pgi"), "C:\\DOS\\X.PGI");
  EXPECT_EQ(FExpand("\\"), "C:\\");
  EXPECT_EQ(FExpand("C:"), "C:\\");
  ChDir("TEMP");
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(FExpand("swap.tmp"), "C:\\TEMP\\SWAP.TMP");
  // From C:\TEMP one step reaches the root, and the two surplus steps stay there.
  EXPECT_EQ(FExpand("..\\..\\..\\x"), "C:\\X");
  EXPECT_EQ(FExpand("SUB\\"), "C:\\TEMP\\SUB\\");
  EXPECT_EQ(FExpand("Q:X"), "");  // no such drive
}

TEST_F(DosTest, DirectoriesThroughTheHelpers) {
  String dir;
  GetDir(0, dir);
  EXPECT_EQ(dir, "C:\\");
  MkDir("C:\\TEMP\\WORK");
  ChDir("C:\\TEMP\\WORK");
  EXPECT_EQ(IOResult(), 0);
  // GetDir counts drives from 1 with 0 as the current one, so 3 is C:. SelectDrive and
  // GetCurrentDrive count from 0, where C: is 2.
  GetDir(3, dir);
  EXPECT_EQ(dir, "C:\\TEMP\\WORK");
  RmDir("C:\\TEMP\\WORK");
  EXPECT_EQ(IOResult(), dosCurrentDirectory);
  ChDir("Q:\\");
  EXPECT_EQ(IOResult(), dosInvalidDrive);
  GetDir(17, dir);
  EXPECT_EQ(IOResult(), dosInvalidDrive);
  // The result is a count of drive letters, not the drive selected.
  EXPECT_EQ(SelectDrive(2), 5);
  EXPECT_EQ(GetCurrentDrive(), 2);
  uint16_t attr = 0;
  GetFAttr("C:\\TEMP", attr);
  EXPECT_EQ(DosError, 0);
  EXPECT_EQ(attr, faDirectory);
  Spit(Host("F.TXT"), "");
  SetFAttr("C:\\F.TXT", faReadOnly | faArchive);
  GetFAttr("\\F.TXT", attr);
  EXPECT_EQ(attr, faReadOnly | faArchive);
}

}  // namespace
}  // namespace pane
