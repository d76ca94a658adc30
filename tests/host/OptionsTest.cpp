// The host options: each good one fills the machine configuration or the host options, each
// bad one gives a clear one-line message and exit status 2; --help gives the usage and 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "host/Options.h"

namespace pane {
namespace {

namespace fs = std::filesystem;

// Feeds command lines to the option parser in-process and checks the parsed options, the exit
// status and the text on both streams. The fixture supplies a real directory and script file,
// since some options are accepted only when their path exists. The parsing tests go through Parse,
// which bundles what one call returned and wrote into an Outcome. The large tests are tables: a
// good case carries a check to run on the result, a bad case a fragment that its message must
// contain. The last test compares the README with the usage text itself.
struct Outcome {
  std::optional<ParsedOptions> options;
  int status = -1;
  std::string out, err;
};

// Takes the arguments without the program name and puts a full path in front, so that messages can
// be checked for the bare name "bookpick". The insertion has to come before the pointers are
// collected, because it moves the strings they point into. The closing null follows the argv
// convention and is not counted in the size passed on.
Outcome Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/local/bin/bookpick");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Outcome o;
  // The status starts at -1 in Outcome, so a test that finds 0 knows the parser set it.
  o.options = ParseHostOptions(int(args.size()), argv.data(), out, err, o.status);
  o.out = out.str();
  o.err = err.str();
  return o;
}

class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() {
    char tmpl[] = "/tmp/pane-options-XXXXXX";
    // mkdtemp replaces the X's in the array itself and returns a pointer to it; the string copies
    // the name before the array goes out of scope.
    dir = mkdtemp(tmpl);
    // Serves both tables: a readable script for --script, and for --drive a path that exists but
    // is no directory.
    std::ofstream(dir + "/input.txt") << "key Enter\n";
  }
  ~OptionsTest() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(OptionsTest, NoOptionsGiveTheDefaultMachine) {
  const Outcome o = Parse({});
  ASSERT_TRUE(o.options);
  EXPECT_EQ(o.status, 0);
  const MachineConfig& c = o.options->config;
  EXPECT_EQ(c.conventionalKB, 640u);
  EXPECT_TRUE(c.drives.empty());
  EXPECT_EQ(c.clock, ClockMode::Real);
  EXPECT_EQ(c.adapter, AdapterKind::VGA);
  EXPECT_EQ(c.secondAdapter, AdapterKind::None);
  EXPECT_EQ(c.mouse, MousePresence::Driver);
  EXPECT_EQ(c.xmsKB, 4096u);
  EXPECT_FALSE(c.diskFreeKB);
  EXPECT_FALSE(o.options->host.headless);
  EXPECT_TRUE(o.err.empty());
}

TEST_F(OptionsTest, GoodOptions) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const ParsedOptions&)> check;
  };
  // A second existing directory, made before the table runs, so that two drives can be given in
  // one command line.
  const std::string sub = dir + "/sub";
  fs::create_directory(sub);
  const std::vector<Case> cases = {
      {{"--conventional=64"}, [](const auto& p) { EXPECT_EQ(p.config.conventionalKB, 64u); }},
      {{"--conventional=640"}, [](const auto& p) { EXPECT_EQ(p.config.conventionalKB, 640u); }},
      {{"--conventional", "256"}, [](const auto& p) { EXPECT_EQ(p.config.conventionalKB, 256u); }},
      {{"--drive=c:" + dir, "--drive=D:" + sub},
       [&](const auto& p) {
         ASSERT_EQ(p.config.drives.size(), 2u);
         EXPECT_EQ(p.config.drives[0].letter, 'C');
         // The expected path is resolved too, so the comparison holds even where the temporary
         // directory is reached through a symbolic link.
         EXPECT_EQ(p.config.drives[0].hostDir, fs::canonical(dir).string());
         EXPECT_EQ(p.config.drives[1].letter, 'D');
       }},
      {{"--env", "LANG=EN", "--env=TMP=", "--env=X=a=b"},
       [](const auto& p) {
         using E = std::vector<std::pair<std::string, std::string>>;
         // The split is at the first equals sign: "X=a=b" gives X the value "a=b", and "TMP="
         // gives an empty value. The entries keep the order of the command line.
         EXPECT_EQ(p.config.env, (E{{"LANG", "EN"}, {"TMP", ""}, {"X", "a=b"}}));
       }},
      {{"--clock=virtual"}, [](const auto& p) { EXPECT_EQ(p.config.clock, ClockMode::Virtual); }},
      {{"--headless"},
       [](const auto& p) {
         EXPECT_TRUE(p.host.headless);
         // The next two cases show that an explicit --clock=real wins over this, whether it comes
         // before or after --headless.
         EXPECT_EQ(p.config.clock, ClockMode::Virtual);  // implied
       }},
      {{"--headless", "--clock=real"},
       [](const auto& p) { EXPECT_EQ(p.config.clock, ClockMode::Real); }},
      {{"--clock=real", "--headless"},
       [](const auto& p) { EXPECT_EQ(p.config.clock, ClockMode::Real); }},
      {{"--adapter=herc"},
       [](const auto& p) {
         EXPECT_EQ(p.config.adapter, AdapterKind::Hercules);
         EXPECT_EQ(p.config.secondAdapter, AdapterKind::None);
       }},
      {{"--adapter=VGA,herc"},
       [](const auto& p) {
         // The first name is the main adapter and the second the other one; capitals in a name
         // make no difference.
         EXPECT_EQ(p.config.adapter, AdapterKind::VGA);
         EXPECT_EQ(p.config.secondAdapter, AdapterKind::Hercules);
       }},
      {{"--adapter=ega,mda"},
       [](const auto& p) { EXPECT_EQ(p.config.secondAdapter, AdapterKind::MDA); }},
      {{"--adapter=cga,hercplus"},
       [](const auto& p) { EXPECT_EQ(p.config.adapter, AdapterKind::CGA); }},
      {{"--adapter=mcga"}, [](const auto& p) { EXPECT_EQ(p.config.adapter, AdapterKind::MCGA); }},
      {{"--adapter=incolor"},
       [](const auto& p) { EXPECT_EQ(p.config.adapter, AdapterKind::InColor); }},
      {{"--svga"}, [](const auto& p) { EXPECT_TRUE(p.config.extendedVga); }},
      {{"--no-mouse"}, [](const auto& p) { EXPECT_EQ(p.config.mouse, MousePresence::NoDriver); }},
      {{"--mouse-iret"},
       [](const auto& p) { EXPECT_EQ(p.config.mouse, MousePresence::IretVector); }},
      {{"--xms=0", "--ems=16", "--umb=96"},
       [](const auto& p) {
         EXPECT_EQ(p.config.xmsKB, 0u);
         EXPECT_EQ(p.config.emsKB, 16u);
         EXPECT_EQ(p.config.umbKB, 96u);
       }},
      {{"--xms=65535", "--ems=32768"}, [](const auto& p) { EXPECT_EQ(p.config.emsKB, 32768u); }},
      {{"--disk-free=0"}, [](const auto& p) { EXPECT_EQ(p.config.diskFreeKB, 0u); }},
      {{"--disk-free=489"}, [](const auto& p) { EXPECT_EQ(p.config.diskFreeKB, 489u); }},
      {{"--headless", "--script=" + dir + "/input.txt", "--screenshot=" + dir + "/end.PNG"},
       [&](const auto& p) {
         EXPECT_EQ(p.host.script, dir + "/input.txt");
         // The ending is accepted in capitals, and the path is kept as it was typed.
         EXPECT_EQ(p.host.screenshot, dir + "/end.PNG");
       }},
      {{"--headless", "--screenshot=shot.png"},
       [](const auto& p) { EXPECT_EQ(p.host.screenshot, "shot.png"); }},
      {{"--nearest", "--fullscreen"},
       [](const auto& p) {
         EXPECT_TRUE(p.host.nearest);
         EXPECT_TRUE(p.host.fullscreen);
         EXPECT_EQ(p.host.scale, 0);  // what fits the screen
       }},
      {{"--scale=1"}, [](const auto& p) { EXPECT_EQ(p.host.scale, 1); }},
      {{"--scale", "16"}, [](const auto& p) { EXPECT_EQ(p.host.scale, 16); }},
  };
  for (const Case& c : cases) {
    const Outcome o = Parse(c.args);
    // Must stop the test here, since the check below dereferences the options.
    ASSERT_TRUE(o.options) << c.args[0] << ": " << o.err;
    EXPECT_EQ(o.status, 0);
    // An ASSERT inside a check leaves only that lambda, which is enough to keep the drive case
    // from indexing a list that is too short; the loop then goes on.
    c.check(*o.options);
  }
}

// A recording name the host cannot even look up (longer than a file name may be) is taken
// or refused like any other, never thrown out of the parser.
TEST_F(OptionsTest, ARecordingNameTooLongToLookUpIsNoException) {
  const std::string name(5000, 'a');
  // The long name stands in turn as a file in the current directory, as a parent directory, and as
  // a file in a directory that exists.
  for (const std::string& v : {name, name + "/x.script", dir + "/" + name}) {
    const Outcome o = Parse({"--record=" + v});
    EXPECT_TRUE(o.options || o.status == kBadOptionsStatus) << o.err;
  }
}

TEST_F(OptionsTest, BadOptionsSayWhyAndGiveStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Numbers sit just outside their limits where they can: 63 and 641 around 64..640. For --ems, 17
  // is in range but no multiple of 16, while 32784 is 32768 + 16, a multiple, so only the range
  // can refuse it. The twenty nines do not fit in 64 bits and count as no number.
  const std::vector<Case> cases = {
      {{"--conventional=63"}, "must be 64..640"},
      {{"--conventional=641"}, "must be 64..640"},
      {{"--conventional=12k"}, "not a number"},
      {{"--conventional="}, "not a number"},
      {{"--conventional=-1"}, "not a number"},
      {{"--conventional=99999999999999999999"}, "not a number"},
      {{"--conventional"}, "needs a value"},
      {{"--drive=C:" + dir + "/missing"}, "not an existing directory"},
      {{"--drive=C:" + dir + "/input.txt"}, "not an existing directory"},
      {{"--drive=" + dir}, "drive letter"},
      {{"--drive=1:" + dir}, "drive letter"},
      {{"--drive=C:" + dir, "--drive=c:" + dir}, "given twice"},
      {{"--env", "NOVALUE"}, "NAME=VALUE"},
      {{"--env==x"}, "NAME=VALUE"},
      {{"--env", "A B=1"}, "visible ASCII"},
      {{"--env", "A=line\nbreak"}, "control characters"},
      {{"--env", "BIG=" + std::string(1100, 'x')}, "at most 1024"},
      {{"--env"}, "needs a value"},
      {{"--clock=fast"}, "real or virtual"},
      {{"--adapter=svga"}, "adapters are"},
      {{"--adapter=vga,"}, "adapters are"},
      {{"--adapter=vga,herc,cga"}, "adapters are"},
      {{"--adapter=vga,vga"}, "same adapter twice"},
      {{"--adapter=herc,mda"}, "same display controller"},
      {{"--adapter=cga,vga"}, "same display controller"},
      {{"--no-mouse", "--mouse-iret"}, "cannot go together"},
      {{"--xms=65536"}, "0..65535"},
      {{"--ems=17"}, "pages of 16 KB"},
      {{"--ems=32784"}, "0..32768"},
      {{"--umb=97"}, "0..96"},
      {{"--disk-free=2097153"}, "0..2097152"},
      {{"--headless", "--script=" + dir + "/none.txt"}, "not a readable file"},
      {{"--headless", "--script=" + dir}, "not a readable file"},
      {{"--headless", "--screenshot=" + dir + "/end.bmp"}, "end in .png"},
      {{"--headless", "--screenshot=" + dir + "/no/end.png"}, "not an existing directory"},
      {{"--script=" + dir + "/input.txt"}, "need --headless"},
      {{"--scale=0"}, "must be 1..16"},
      {{"--scale=17"}, "must be 1..16"},
      {{"--scale=2x"}, "not a whole number"},
      {{"--svga=yes"}, "takes no value"},
      {{"--headless=1"}, "takes no value"},
      {{"--speed=fast"}, "unknown option \"--speed=fast\""},
      {{"-x"}, "takes no arguments"},
      {{"BOOK.TXT"}, "takes no arguments"},
      {{"--"}, "takes no arguments"},
  };
  // The checks are EXPECTs, so one wrong message does not hide the cases after it.
  for (const Case& c : cases) {
    const Outcome o = Parse(c.args);
    EXPECT_FALSE(o.options) << c.says;
    EXPECT_EQ(o.status, kBadOptionsStatus) << c.says;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << "wanted \"" << c.says << "\" in: " << o.err;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(o.err.rfind("bookpick: ", 0), 0u) << o.err;  // named by the program's own name
    // One line, ending with the way to the usage; the usage itself would scroll it away.
    EXPECT_EQ(o.err.find("Usage:"), std::string::npos) << o.err;
    // The ending is 13 characters long with its newline, so its first occurrence must close the
    // message: in 80 characters it is found at 67, and 80 - 67 = 13. If it were absent, npos would
    // wrap the difference round to 81.
    EXPECT_EQ(o.err.size() - o.err.find("; try --help\n"), 13u) << o.err;
    // The ending already holds a newline, so a count of one leaves none inside the message.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(o.out.empty());
  }
}

TEST_F(OptionsTest, HelpPrintsEveryOptionToTheOutputAndEndsWell) {
  for (const char* h : {"--help", "-h"}) {
    // A good option before the help request does not make the parser return options; empty options
    // with status 0 mean there is nothing to run and nothing went wrong.
    const Outcome o = Parse({"--conventional=100", h});
    EXPECT_FALSE(o.options);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.err.empty());
    for (const char* opt :
         {"--conventional=KB", "--drive=L:DIR", "--env NAME=VALUE", "--clock=real|virtual",
          "--adapter=A[,B]", "--svga", "--no-mouse", "--mouse-iret", "--xms=KB", "--ems=KB",
          "--umb=KB", "--disk-free=KB", "--headless", "--script=FILE", "--screenshot=FILE.png",
          "--nearest", "--fullscreen", "--scale=N", "--help"})
      EXPECT_NE(o.out.find(opt), std::string::npos) << opt;
  }
  // A bad option after --help is still reported as bad.
  EXPECT_EQ(Parse({"--help", "--bogus"}).status, kBadOptionsStatus);
}

// The README shows the usage as --help prints it.
TEST(OptionsDocsTest, TheReadmeShowsTheUsageAsHelpPrintsIt) {
  std::ifstream in(std::string(PANE_SOURCE_DIR) + "/README.md");
  // The extra parentheses keep this from being read as a function declaration. A README that
  // cannot be opened gives an empty string, and the first ASSERT below then fails.
  const std::string readme((std::istreambuf_iterator<char>(in)), {});
  const std::size_t from = readme.find("```\nUsage: PROGRAM [options]\n");
  ASSERT_NE(from, std::string::npos);
  // Skips the opening fence, three backticks and a newline, which would otherwise be found again
  // as the closing one.
  const std::size_t to = readme.find("```", from + 4);
  ASSERT_NE(to, std::string::npos);
  // Compares what lies between the fences, including the newline before the closing one: with from
  // at 100 and to at 900, that is 796 characters starting at 104. A change to the usage text
  // therefore needs the same change in the README.
  EXPECT_EQ(readme.substr(from + 4, to - from - 4), HostUsage("PROGRAM"));
}

}  // namespace
}  // namespace pane
