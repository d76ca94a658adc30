// The manual page tool: what it makes of each kind of help line, its refusals, and the built
// bookpick.1, which must hold every option bookpick --help prints.
#include <regex>
#include <set>
#include <string>

#include "tools/ToolRun.h"

namespace pane::testing {
namespace {

// Drives the built manual page tool through the shell and checks the roff text it writes to
// standard output. Page() puts a help text and a small template in the test's directory, runs the
// tool there and hands back the page, with the exit status on request. The table test looks for a
// piece of each page, the refusal test checks exit codes, and the last test compares the real
// program's help with the page already built, so both must be built before it runs.
class ManpageTest : public ToolTest {
 protected:
  // The page the tool makes of the help text with a template of only the options.
  std::string Page(const std::string& help, int* status = nullptr) {
    Write("help.txt", help);
    Write("page.in", ".TH X 1 \"\" \"Pane %VERSION%\"\n%OPTIONS%\n.SH END\n");
    std::string out;
    // The relative names work because Run changes to the test's directory first. Run adds its own
    // redirection of standard output after this text, so the command may only redirect input.
    const int s = Run("'" + Built("manpage") + "' page.in 9.9 <help.txt", &out);
    if (status) *status = s;
    return out;
  }
};

TEST_F(ManpageTest, EachKindOfHelpLine) {
  struct Case {
    const char* what;
    const char* help;
    const char* page;  // a piece the page must hold
  } cases[] = {
      {"the usage line is left out", "Usage: x [options]\n  --a  b\n", ".TH X 1 \"\" \"Pane 9.9\"\n.TP\n"},
      {"a heading", "The machine:\n  --a  b\n", ".SS \"The machine\"\n.TP\n"},
      {"an option with an argument", "  --xms=KB              extended memory\n",
       ".TP\n\\fB\\-\\-xms\\fR=\\fIKB\\fR\nextended memory\n"},
      {"a continued entry", "  --xms=KB    extended memory, 0: no driver\n              (default 4096)\n",
       "extended memory, 0: no driver\n(default 4096)\n"},
      {"a flag", "  --no-mouse            no mouse driver\n", ".TP\n\\fB\\-\\-no\\-mouse\\fR\nno mouse driver\n"},
      {"an argument after a space", "  --env NAME=VALUE      set a variable\n",
       "\\fB\\-\\-env\\fR \\fINAME=VALUE\\fR\nset a variable\n"},
      {"a tag that meets its text", "  --screenshot=FILE.png PNG of the screen\n",
       "\\fB\\-\\-screenshot\\fR=\\fIFILE.png\\fR\nPNG of the screen\n"},
      {"backslashes", "  --env X=Y   PATH=C:\\DOS;C:\\,\n", "PATH=C:\\eDOS;C:\\e,\n"},
      {"an option named in the text", "  --script=FILE  input (with --headless)\n", "input (with \\-\\-headless)\n"},
      {"a hyphen inside a word stays", "  --nearest   nearest-neighbour scaling\n", "nearest-neighbour scaling\n"},
      {"a line that would be a request", "  --a  b\n.dot first\n", "\\&.dot first\n"},
      {"plain text, then a blank line", "Runs the program.\n\n  --a  b\n", "Runs the program.\n.PP\n.TP\n"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string page = Page(c.help, &status);
    EXPECT_EQ(status, 0) << c.what;
    // A piece that spans lines also proves that nothing stands between them: the usage case runs
    // from the .TH line straight into .TP, so a usage line left in the page would break the match.
    EXPECT_NE(page.find(c.page), std::string::npos) << c.what << ": no\n" << c.page << "in\n" << page;
  }
}

TEST_F(ManpageTest, RefusesHelpWithoutOptionsAndAMissingTemplate) {
  int status = 0;
  Page("Usage: x\nNo options here.\n", &status);
  EXPECT_EQ(status, 1);
  std::string out;
  // In a pipeline the shell reports the last command's status, so the 1 comes from the tool and
  // not from echo. The help itself holds an option, which leaves the template as the reason for
  // refusal.
  EXPECT_EQ(Run("echo '  --a  b' | '" + Built("manpage") + "' missing.in 1", &out), 1);
  EXPECT_EQ(Run("'" + Built("manpage") + "' only-one-argument", &out), 2);
}

// Every option of bookpick --help has its entry in the page the build made, so the two
// cannot drift apart unnoticed.
TEST_F(ManpageTest, BuiltPageHoldsEveryOptionOfHelp) {
  std::string help, page;
  ASSERT_EQ(Run("'" + Built("bookpick") + "' --help", &help), 0);
  page = Read(std::string(PANE_BINARY_DIR) + "/bookpick.1");
  // Read gives an empty string for a file it cannot open, so this also catches a page that was
  // never built.
  ASSERT_FALSE(page.empty()) << "build the pane_desktop_files target first";
  std::set<std::string> options;
  // Exactly two spaces must precede the dashes, so options named in deeper-indented continuation
  // lines are not collected. The name ends before "=" or a space: "  --xms=KB" yields "--xms".
  const std::regex option(R"(^  (--[a-z-]+))");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, option)) options.insert(m[1]);
  }
  // Without a lower bound, a change in the help layout that defeats the pattern would leave the
  // set empty and the loop below would pass without checking anything.
  EXPECT_GE(options.size(), 10u);
  for (std::string o : options) {
    std::string escaped;
    // The page writes each hyphen of an option as "\-", so "--no-mouse" is sought as
    // "\-\-no\-mouse".
    for (char c : o) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    // The leading .TP demands an entry of its own, not a mention in some text, and the closing \fR
    // keeps a name from matching a longer one that starts with it.
    EXPECT_NE(page.find(".TP\n\\fB" + escaped + "\\fR"), std::string::npos) << o << " is not in bookpick.1";
  }
  for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH OPTIONS", ".SH KEYS AND MOUSE",
                              ".SH EXIT STATUS", ".SH FILES"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  for (const char* marker : {"%OPTIONS%", "%VERSION%"})
    EXPECT_EQ(page.find(marker), std::string::npos) << marker << " of the template is left";
}

}  // namespace
}  // namespace pane::testing
