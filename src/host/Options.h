// The host program's options: what machine the DOS program runs on (`MachineConfig`) and how
// the host shows it (`HostOptions`). The DOS program itself takes no arguments and never sees
// them. A bad option gives one line on the error stream, the reason and "try --help", and
// exit status 2; --help gives the usage on the output stream and status 0.
//
//   int status = 0;
//   auto options = ParseHostOptions(argc, argv, std::cerr, status);
//   if (!options) return status;
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Machine.h"

namespace pane {

struct HostOptions {
  bool headless = false;    // --headless: no window, virtual clock unless --clock says otherwise
  std::string script;       // --script=FILE: input script ("" for none)
  std::string screenshot;   // --screenshot=FILE.png: the screen at the end of the run ("" none)
  bool nearest = false;     // --nearest: plain nearest-neighbour scaling
  bool fullscreen = false;  // --fullscreen: the window starts in full screen
  std::string record;       // --record=FILE: the window session written as a script ("" none)
  int scale = 0;            // --scale=N: the window's first size (0: what fits the screen)
};

struct ParsedOptions {
  MachineConfig config;
  HostOptions host;
};

// Exit status of a bad command line.
constexpr int kBadOptionsStatus = 2;

// Parses argv[1..argc-1]. Returns the options with status 0; or nothing with status 0 after
// --help (usage written to `out`), or with status 2 after a bad option (its line written to
// `err`).
std::optional<ParsedOptions> ParseHostOptions(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err, int& status);
// The same, with --help writing to standard output.
std::optional<ParsedOptions> ParseHostOptions(int argc, const char* const* argv, std::ostream& err,
                                              int& status);

// The machine options of a configuration as they would be typed (explicit values, shell
// quoting where a value needs it): what a replay of a recorded session must be given.
std::string MachineOptionsText(const MachineConfig& config);

// The usage text: every option with its values and default.
std::string HostUsage(std::string_view program);

}  // namespace pane
