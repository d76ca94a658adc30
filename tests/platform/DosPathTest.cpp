// DOS paths and drives: a path never leaves the host directory of its drive (each way out is
// refused with a DOS error code), 8.3 names in upper case matched without regard to case,
// unmapped drives that do not exist, drive selection and the run's private drive C:.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos/DosFs.h"
#include "platform/DosTestSupport.h"

namespace pane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

// Drive C: on a directory of the test's own, with ways out laid next to it:
//   <top>/root            drive C:
//   <top>/root/TEMP/      a directory
//   <top>/root/OUT        -> <top>/outside (a directory outside)
//   <top>/root/PASSWD     -> <top>/outside/SECRET.TXT (a file outside)
//   <top>/root/DANGLE     -> <top>/outside/NEW.TXT (does not exist yet)
//   <top>/root/INSIDE     -> TEMP (a link that stays inside)
//   <top>/root/SIBDIR     -> <top>/rootX (a sibling whose name starts with the drive's own)
//   <top>/root/SIBFILE    -> <top>/rootX/SECRET.TXT
//   <top>/outside/SECRET.TXT, <top>/rootX/SECRET.TXT
class DosConfinementTest : public DosTest {
 protected:
  DosConfinementTest() {
    char tmpl[] = "/tmp/pane-dos-test-XXXXXX";
    top = mkdtemp(tmpl);
    fs::create_directories(top / "root" / "TEMP");
    fs::create_directories(top / "outside");
    fs::create_directories(top / "rootX");
    Spit((top / "outside" / "SECRET.TXT").string(), "secret");
    Spit((top / "rootX" / "SECRET.TXT").string(), "sibling");
    Spit((top / "root" / "TEMP" / "FILE.TXT").string(), "inside");
    fs::create_directory_symlink(top / "outside", top / "root" / "OUT");
    fs::create_symlink(top / "outside" / "SECRET.TXT", top / "root" / "PASSWD");
    fs::create_symlink(top / "outside" / "NEW.TXT", top / "root" / "DANGLE");
    fs::create_directory_symlink("TEMP", top / "root" / "INSIDE");
    fs::create_directory_symlink(top / "rootX", top / "root" / "SIBDIR");
    fs::create_symlink(top / "rootX" / "SECRET.TXT", top / "root" / "SIBFILE");
    config.drives = {{'C', (top / "root").string()}};
  }
  ~DosConfinementTest() override {
    machine.reset();
    fs::remove_all(top);
  }
  std::vector<std::string> Outside() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(top / "outside"))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path top;
};

struct Escape {
  const char* path;
  uint16_t error;
};

// Every path operation refuses these with the same code.
const Escape kEscapes[] = {
    {"..\\outside\\SECRET.TXT", dosPathNotFound},  // above the root
    {"C:\\..\\outside\\SECRET.TXT", dosPathNotFound},
    {"\\TEMP\\..\\..\\outside\\SECRET.TXT", dosPathNotFound},
    {"C:/etc/passwd", dosPathNotFound},  // "/" is no DOS separator here
    {"/etc/passwd", dosPathNotFound},
    {"TEMP/../../outside", dosPathNotFound},
    {"C:\\OUT\\SECRET.TXT", dosAccessDenied},  // a link to a directory outside
    {"C:\\OUT\\NEW.TXT", dosAccessDenied},
    {"C:\\PASSWD", dosAccessDenied},              // a link to a file outside
    {"C:\\DANGLE", dosAccessDenied},              // a link to nothing, outside
    {"C:\\SIBDIR\\SECRET.TXT", dosAccessDenied},  // a sibling that shares the drive's prefix
    {"C:\\SIBDIR\\NEW.TXT", dosAccessDenied},
    {"C:\\SIBFILE", dosAccessDenied},
    {"C:\\TEMP\\\\FILE.TXT", dosPathNotFound},    // an empty component
    {"C:\\TE\x01MP\\FILE.TXT", dosPathNotFound},  // a control character
    {"C:\\TEMP:X", dosPathNotFound},
    {"C:\\A.B.C\\X", dosPathNotFound},  // not an 8.3 name
    {"Q:\\FILE.TXT", dosInvalidDrive},  // not mapped
    {"1:\\FILE.TXT", dosInvalidDrive},
};

TEST_F(DosConfinementTest, EveryWayOutIsRefusedByEveryPathCall) {
  struct Op {
    const char* what;
    std::function<uint16_t(const std::string&)> call;
  };
  const Op ops[] = {
      {"open",
       [&](const std::string& p) {
         uint16_t h;
         return Open(p, 2, h);
       }},
      {"open read",
       [&](const std::string& p) {
         uint16_t h;
         return Open(p, 0, h);
       }},
      {"create",
       [&](const std::string& p) {
         uint16_t h;
         return Create(p, h);
       }},
      {"create new",
       [&](const std::string& p) {
         uint16_t h;
         return Create(p, h, 0, true);
       }},
      {"delete", [&](const std::string& p) { return PathCall(0x4100, p); }},
      {"attributes", [&](const std::string& p) { return PathCall(0x4300, p); }},
      {"set attributes", [&](const std::string& p) { return PathCall(0x4301, p); }},
      {"mkdir", [&](const std::string& p) { return PathCall(0x3900, p); }},
      {"rmdir", [&](const std::string& p) { return PathCall(0x3A00, p); }},
      {"chdir", [&](const std::string& p) { return PathCall(0x3B00, p); }},
  };
  for (const Escape& e : kEscapes)
    for (const Op& op : ops) EXPECT_EQ(op.call(e.path), e.error) << op.what << " " << e.path;
  // Searches refuse the same directories.
  for (const char* p : {"..\\*.*", "C:\\OUT\\*.*", "C:\\SIBDIR\\*.*", "C:\\SIBFILE", "\\TEMP\\..\\..\\*.*", "Q:\\*.*", "C:/*.*"}) {
    const Registers r = Dos(0x4E00, 0, faAnyFile, Str(p));
    EXPECT_TRUE(r.carry()) << p;
  }
  // Nothing changed outside, and the file behind the link still holds its bytes.
  EXPECT_EQ(Outside(), (std::vector<std::string>{"SECRET.TXT"}));
  EXPECT_EQ(Slurp((top / "outside" / "SECRET.TXT").string()), "secret");
  EXPECT_TRUE(fs::is_symlink(top / "root" / "PASSWD"));
  EXPECT_EQ(Slurp((top / "rootX" / "SECRET.TXT").string()), "sibling");
  EXPECT_EQ(std::distance(fs::directory_iterator(top / "rootX"), fs::directory_iterator()), 1);
}

// Rename takes two paths: a way out on either side is refused, and nothing moves.
TEST_F(DosConfinementTest, RenameRefusesEveryWayOutOnEitherSide) {
  for (const Escape& e : kEscapes) {
    if (e.error == dosInvalidDrive) continue;  // an unmapped drive is another test's
    EXPECT_EQ(RenameCall("C:\\TEMP\\FILE.TXT", e.path), e.error) << "to " << e.path;
    const uint16_t from = RenameCall(e.path, "C:\\TEMP\\MOVED.TXT");
    EXPECT_TRUE(from == e.error || from == dosFileNotFound) << "from " << e.path << ": " << from;
  }
  EXPECT_EQ(RenameCall("C:\\SIBFILE", "C:\\TEMP\\MOVED.TXT"), dosAccessDenied);
  EXPECT_EQ(RenameCall("C:\\SIBDIR\\SECRET.TXT", "C:\\TEMP\\MOVED.TXT"), dosAccessDenied);
  EXPECT_EQ(Slurp((top / "root" / "TEMP" / "FILE.TXT").string()), "inside");
  EXPECT_FALSE(HostExists((top / "root" / "TEMP" / "MOVED.TXT").string()));
  EXPECT_EQ(Slurp((top / "rootX" / "SECRET.TXT").string()), "sibling");
  EXPECT_EQ(Outside(), (std::vector<std::string>{"SECRET.TXT"}));
}

TEST_F(DosConfinementTest, LinksThatStayInsideWork) {
  uint16_t h = 0;
  ASSERT_EQ(Open("C:\\INSIDE\\FILE.TXT", 0, h), 0);
  EXPECT_EQ(ReadBytes(h, 10), "inside");
  CloseH(h);
  EXPECT_EQ(PathCall(0x3B00, "INSIDE"), 0);
  EXPECT_EQ(PathCall(0x3B00, ".."), 0);
  // A search lists the inside link and leaves out those that lead outside.
  const Registers r = Dos(0x4E00, 0, faDirectory, Str("*.*"));
  ASSERT_FALSE(r.carry());
  std::vector<std::string> names;
  const Registers d = Dos(0x2F00);
  for (Registers q = r; !q.carry(); q = Dos(0x4F00))
    names.push_back(reinterpret_cast<const char*>(HostPtr(FarPtr(d.es, uint16_t(d.bx + 30)))));
  EXPECT_EQ(names, (std::vector<std::string>{"INSIDE", "TEMP"}));
}

// Removing a link to a directory removes the link, as DOS removes a directory entry, and only
// while the directory it leads to is empty; the directory itself stays.
TEST_F(DosConfinementTest, RemovingALinkToADirectoryRemovesTheLink) {
  fs::create_directory(top / "root" / "EMPTY");
  fs::create_directory_symlink("EMPTY", top / "root" / "LINK");
  EXPECT_EQ(PathCall(0x3A00, "C:\\INSIDE"), dosAccessDenied);  // TEMP holds a file
  EXPECT_TRUE(fs::is_symlink(top / "root" / "INSIDE"));
  EXPECT_TRUE(fs::exists(top / "root" / "TEMP" / "FILE.TXT"));
  EXPECT_EQ(PathCall(0x3A00, "C:\\LINK"), 0);
  EXPECT_FALSE(fs::is_symlink(top / "root" / "LINK"));
  EXPECT_FALSE(fs::exists(top / "root" / "LINK"));
  EXPECT_TRUE(fs::is_directory(top / "root" / "EMPTY"));
  EXPECT_EQ(PathCall(0x3A00, "C:\\OUT"), dosAccessDenied);  // leads outside: untouched
  EXPECT_TRUE(fs::is_symlink(top / "root" / "OUT"));
}

TEST_F(DosConfinementTest, AStringWithoutItsEndWithinTheLongestPathIsRefused) {
  const FarPtr p = Buffer(300);
  Mem().Fill(p.Linear(), 'A', 300);
  uint16_t h = 0;
  Registers r = Dos(0x3D00, 0, 0, p);
  EXPECT_EQ(Err(r), dosPathNotFound);
  const std::string longPath = "C:\\" + std::string(40, 'A') + "\\" + std::string(100, 'B');
  EXPECT_EQ(Create(longPath, h), dosPathNotFound);
  // At the very end of the address space the string cannot run on past it.
  Mem().WriteB(memmap::kSize - 1, 'X');
  r = Dos(0x3D00, 0, 0, FarPtr::FromLinear(memmap::kSize - 1));
  EXPECT_EQ(Err(r), dosPathNotFound);
}

TEST_F(DosTest, NamesAreMadeInUpperCaseAndCutToEightDotThree) {
  uint16_t h = 0;
  ASSERT_EQ(Create("longfilename.text", h), 0);
  CloseH(h);
  EXPECT_TRUE(HostExists(Host("LONGFILE.TEX")));
  ASSERT_EQ(Open("LONGFILE.TEX", 0, h), 0);  // and found under the cut name
  CloseH(h);
  for (const char* bad : {"A.B.C", "BAD NAME", "ST*R.TXT", "Q?.TXT", ".TXT", "A+B", "X\"Y", "<>"})
    EXPECT_EQ(Create(bad, h), dosPathNotFound) << bad;
  // Host names that are no 8.3 name are not reachable at all.
  Spit(Host("Long file name.txt"), "x");
  EXPECT_EQ(Open("Long file name.txt", 0, h), dosPathNotFound);
  EXPECT_EQ(Open("LONGFI~1.TXT", 0, h), dosFileNotFound);
}

TEST_F(DosTest, OfTwoHostNamesThatLookTheSameTheUpperCaseOneWins) {
  Spit(Host("same.txt"), "lower");
  Spit(Host("SAME.TXT"), "upper");
  uint16_t h = 0;
  ASSERT_EQ(Open("Same.Txt", 0, h), 0);
  EXPECT_EQ(ReadBytes(h, 10), "upper");
  CloseH(h);
  const auto entries = dosfs::ListHostDir(Host());
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const auto& e) { return e.dosName == "SAME.TXT"; }),
            1);
}

TEST(DosNameTest, CanonicalNamesAndPatterns) {
  using dosfs::CanonicalName;
  using dosfs::Fcb;
  using dosfs::FcbMatch;
  using dosfs::PatternFcb;
  EXPECT_EQ(CanonicalName("readme.txt"), "README.TXT");
  EXPECT_EQ(CanonicalName("ABCDEFGHIJ.KLMN"), "ABCDEFGH.KLM");
  EXPECT_EQ(CanonicalName("FOO."), "FOO");
  EXPECT_EQ(CanonicalName("~0070905.V14"), "~0070905.V14");
  EXPECT_EQ(CanonicalName(".."), std::nullopt);
  EXPECT_EQ(CanonicalName(""), std::nullopt);
  EXPECT_EQ(PatternFcb("*.*"), std::string(11, '?'));
  EXPECT_EQ(PatternFcb("A*B.T*"), "A???????T??");  // what follows "*" in a part is ignored
  EXPECT_EQ(PatternFcb("*"), "????????   ");
  EXPECT_EQ(Fcb("A.B"), "A       B  ");
  EXPECT_TRUE(FcbMatch(*PatternFcb("*.TXT"), Fcb("NOTES.TXT")));
  EXPECT_FALSE(FcbMatch(*PatternFcb("*.TXT"), Fcb("NOTES.TX")));
  EXPECT_TRUE(FcbMatch(*PatternFcb("NOTE?.*"), Fcb("NOTE")));  // '?' also matches the padding
  EXPECT_EQ(dosfs::DosNameOfHost("notes.txt"), "NOTES.TXT");
  EXPECT_EQ(dosfs::DosNameOfHost("notes.text"), std::nullopt);  // would need cutting
  EXPECT_EQ(dosfs::DosNameOfHost(".hidden"), std::nullopt);
}

// The parser alone: C: mapped with current directory \GAMES\DOOM, D: mapped at its root.
TEST(DosPathParserTest, PathsTakenApartWithoutTheHost) {
  using dosfs::PathKind;
  const std::vector<std::string> cwdC = {"GAMES", "DOOM"}, cwdD;
  dosfs::DriveView view;
  view.current = 2;
  view.cwd[2] = &cwdC;
  view.cwd[3] = &cwdD;
  struct Case {
    const char* path;
    PathKind kind;
    uint16_t error;
    int drive;
    std::vector<std::string> dirs;
    const char* name;
  };
  constexpr uint16_t kNotFound = 3, kBadDrive = 15;
  const std::string tooLong = "\\" + std::string(64, 'A') + "\\" + std::string(64, 'B');
  const Case cases[] = {
      {"save.dat", PathKind::File, 0, 2, {"GAMES", "DOOM"}, "SAVE.DAT"},
      {"..\\quake\\pak0.pak", PathKind::File, 0, 2, {"GAMES", "QUAKE"}, "PAK0.PAK"},
      {"\\autoexec.bat", PathKind::File, 0, 2, {}, "AUTOEXEC.BAT"},
      {"d:notes.txt", PathKind::File, 0, 3, {}, "NOTES.TXT"},
      {"C:.\\.\\longfilename.text", PathKind::File, 0, 2, {"GAMES", "DOOM"}, "LONGFILE.TEX"},
      {"..\\..", PathKind::Dir, 0, 2, {}, ""},  // the root
      {"\\", PathKind::Dir, 0, 2, {}, ""},
      {"\\", PathKind::File, kNotFound, 0, {}, ""},
      {"..\\..\\..", PathKind::Dir, kNotFound, 0, {}, ""},  // above the root
      {"e:x", PathKind::File, kBadDrive, 0, {}, ""},         // not mapped
      {"1:x", PathKind::File, kBadDrive, 0, {}, ""},
      {"a\\\\b", PathKind::File, kNotFound, 0, {}, ""},
      {"a\\", PathKind::File, kNotFound, 0, {}, ""},
      {"a/b", PathKind::File, kNotFound, 0, {}, ""},
      {"a:b:c", PathKind::File, kBadDrive, 0, {}, ""},
      {"c:b:c", PathKind::File, kNotFound, 0, {}, ""},
      {"a.b.c", PathKind::File, kNotFound, 0, {}, ""},
      {"a\x01", PathKind::File, kNotFound, 0, {}, ""},
      {"\\dos\\*.exe", PathKind::Pattern, 0, 2, {"DOS"}, "*.EXE"},
      {tooLong.c_str(), PathKind::File, kNotFound, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const dosfs::ParsedPath p = dosfs::ParseDosPath(c.path, c.kind, view);
    EXPECT_EQ(p.error, c.error);
    if (p.error) continue;
    EXPECT_EQ(p.drive, c.drive);
    EXPECT_EQ(p.dirs, c.dirs);
    EXPECT_EQ(p.name, c.name);
  }
  EXPECT_EQ(dosfs::ParseDosPath("*.*", PathKind::Pattern, view).pattern, std::string(11, '?'));
}

// ---- Drives ---------------------------------------------------------------------------------

class DosDrivesTest : public DosTest {
 protected:
  DosDrivesTest() {
    // A template of its own for each drive: where the clock is coarse (WebAssembly), mkdtemp
    // draws the same name for calls within one millisecond.
    for (const char* d : {"c", "d", "f"}) {
      std::string tmpl = std::string("/tmp/pane-dos-drive-") + d + "-XXXXXX";
      if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      dirs.push_back(tmpl);
      config.drives.push_back({char(std::toupper(d[0])), dirs.back()});
    }
  }
  ~DosDrivesTest() override {
    machine.reset();
    for (const auto& d : dirs) fs::remove_all(d);
  }
  std::vector<std::string> dirs;
};

TEST_F(DosDrivesTest, SelectingDrivesAndTheirOwnCurrentDirectories) {
  EXPECT_EQ(Dos(0x1900).al(), 2);  // boots from C:
  auto select = [](uint8_t drive) {
    Registers r;
    r.ax = 0x0E00;
    r.set_dl(drive);
    Intr(0x21, r);
    return r.al();
  };
  EXPECT_EQ(select(3), 6);  // drive letters up to F:
  EXPECT_EQ(Dos(0x1900).al(), 3);
  // Counting the drives after the current one until a selection does not take stops at E:.
  int last = 3;
  while (select(uint8_t(last + 1)), Dos(0x1900).al() == last + 1) ++last;
  EXPECT_EQ(last, 3);
  select(3);
  Registers r;
  ASSERT_EQ(PathCall(0x3900, "SUB"), 0);  // made on D:
  EXPECT_TRUE(HostExists(dirs[1] + "/SUB"));
  EXPECT_EQ(PathCall(0x3B00, "SUB"), 0);
  EXPECT_EQ(PathCall(0x3900, "C:INNER"), 0);  // relative to C:'s own current directory
  EXPECT_TRUE(HostExists(dirs[0] + "/INNER"));
  uint16_t h = 0;
  ASSERT_EQ(Create("F:\\ON_F.TXT", h), 0);
  CloseH(h);
  EXPECT_TRUE(HostExists(dirs[2] + "/ON_F.TXT"));
  EXPECT_EQ(Create("E:\\X.TXT", h), dosInvalidDrive);
  const FarPtr buf = Buffer(64);
  r.ax = 0x4700;
  r.set_dl(4);  // D:
  r.ds = buf.seg;
  r.si = buf.ofs;
  Intr(0x21, r);
  EXPECT_STREQ(reinterpret_cast<const char*>(HostPtr(buf)), "SUB");
  r.ax = 0x4700;
  r.set_dl(3);  // C:
  Intr(0x21, r);
  EXPECT_STREQ(reinterpret_cast<const char*>(HostPtr(buf)), "");
  r.ax = 0x3600;
  r.set_dl(5);  // E:
  Intr(0x21, r);
  EXPECT_EQ(r.ax, 0xFFFF);
}

// DOS renames within one drive only: across drives 17, and the file stays where it was.
TEST_F(DosDrivesTest, RenameAcrossDrivesIsNotTheSameDevice) {
  ASSERT_EQ(PathCall(0x3900, "C:\\TEMP"), 0);
  uint16_t h = 0;
  ASSERT_EQ(Create("C:\\TEMP\\FILE.TXT", h), 0);
  WriteBytes(h, "stays");
  CloseH(h);
  EXPECT_EQ(RenameCall("C:\\TEMP\\FILE.TXT", "D:\\FILE.TXT"), dosNotSameDevice);
  EXPECT_EQ(RenameCall("C:\\TEMP\\FILE.TXT", "D:FILE.TXT"), dosNotSameDevice);
  EXPECT_EQ(Slurp(dirs[0] + "/TEMP/FILE.TXT"), "stays");
  EXPECT_FALSE(HostExists(dirs[1] + "/FILE.TXT"));
  // Within one drive the same call moves it.
  EXPECT_EQ(RenameCall("C:\\TEMP\\FILE.TXT", "C:\\FILE.TXT"), 0);
  EXPECT_EQ(Slurp(dirs[0] + "/FILE.TXT"), "stays");
}

TEST_F(DosDrivesTest, AMappedDirectoryIsLeftInPlaceWhenTheMachineGoes) {
  machine.reset();
  EXPECT_TRUE(fs::is_directory(dirs[0]));
  EXPECT_FALSE(fs::exists(dirs[0] + "/TEMP"));  // nothing made in a directory the user gave
}

TEST_F(DosTest, TheRunsOwnDriveIsPrivateAndRemovedWithTheMachine) {
  const std::string root = Host();
  struct stat st {};
  ASSERT_EQ(stat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_directory(root + "/TEMP"));
  EXPECT_TRUE(fs::is_directory(root + "/DOS"));
  uint16_t h = 0;
  Create("LEFT.TXT", h);  // even with a file still open
  machine.reset();
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace pane

namespace pane {
namespace {

namespace fs = std::filesystem;
using testing::DosTest;

// The DOS device names, in any directory and with any extension, are devices and never
// files on the host: NUL and CON open as the null device and the console, the others (no
// port, printer or clock is attached) are refused, and no call makes a host entry of them.
TEST_F(DosTest, DeviceNamesAreDevicesAndNeverHostFiles) {
  auto hostNames = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(Host()))
      names.push_back(fs::relative(e.path(), Host()));
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(PathCall(0x3900, "WORK"), 0);
  auto rename = [&](const std::string& from, const std::string& to) { return RenameCall(from, to); };
  uint16_t h = 0;
  ASSERT_EQ(Create("REAL.TXT", h), 0);
  CloseH(h);
  const std::vector<std::string> before = hostNames();
  ASSERT_TRUE(std::find(before.begin(), before.end(), "REAL.TXT") != before.end());
  for (const char* device : {"NUL", "CON", "AUX", "PRN", "COM1", "COM2", "COM3", "COM4", "LPT1",
                             "LPT2", "LPT3", "CLOCK$"}) {
    const std::string d = device;
    const bool opens = d == "NUL" || d == "CON";
    for (const std::string& path :
         {d, d + ".TXT", "c:\\work\\" + d + ".dat", "work\\..\\" + d}) {
      SCOPED_TRACE(path);
      for (bool createNew : {false, true}) {
        ASSERT_EQ(Create(path, h, 0, createNew), opens ? 0 : dosAccessDenied);
        if (opens) CloseH(h);
      }
      ASSERT_EQ(Open(path, 2, h), opens ? 0 : dosAccessDenied);
      if (opens) CloseH(h);
      EXPECT_EQ(PathCall(0x4100, path), dosAccessDenied);  // delete
      EXPECT_EQ(PathCall(0x3900, path), dosAccessDenied);  // mkdir
      EXPECT_EQ(PathCall(0x3A00, path), dosPathNotFound);  // rmdir: no directory
      EXPECT_EQ(PathCall(0x3B00, path), dosPathNotFound);  // chdir
      EXPECT_EQ(rename("REAL.TXT", path), dosAccessDenied);
      EXPECT_EQ(rename(path, "OTHER.TXT"), dosAccessDenied);
    }
  }
  // The directory before a device name must exist.
  EXPECT_EQ(Open("C:\\NOSUCH\\NUL", 2, h), dosPathNotFound);
  EXPECT_EQ(hostNames(), before);
}

TEST_F(DosTest, TheNullDeviceTakesEverythingAndGivesNothing) {
  uint16_t h = 0;
  ASSERT_EQ(Open("nul.xyz", 2, h), 0);
  EXPECT_EQ(WriteBytes(h, "gone").ax, 4);
  EXPECT_EQ(ReadBytes(h, 10), "");
  EXPECT_EQ(Dos(0x4400, h).dx, 0x8084);  // a device: the null device
  EXPECT_EQ(SeekTo(h, 2, 0), 0);
  EXPECT_EQ(CloseH(h), 0);
  ASSERT_EQ(Create("con", h), 0);
  EXPECT_EQ(WriteBytes(h, "to the screen").ax, 13);
  EXPECT_EQ(Console(), "to the screen");
  EXPECT_EQ(Dos(0x4400, h).dx & 0x83, 0x83);  // console input and output
}

}  // namespace
}  // namespace pane
