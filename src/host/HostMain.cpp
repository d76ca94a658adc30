#include "host/HostMain.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "host/Headless.h"
#include "host/Options.h"
#include "host/PrivateDrive.h"
#include "host/Recorder.h"
#include "host/Script.h"
#include "platform/dos/StaleDrives.h"
#include "platform/core/Messages.h"

namespace pane {
namespace {

// The head of a recording: what ran on which machine, how to replay it, and the start line
// that gives the replay the host's date and time of day the session began with.
std::string RecordingHeader(const char* prog, const MachineConfig& config, const std::string& file,
                            const std::tm& tm) {
  char start[64];
  // A leap second of 60 is written as 59. HostMainWith limits the virtual start in the same way,
  // so the recording and the recorded run begin at the same second.
  std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));
  const std::string name = std::filesystem::path(prog).filename().string();
  const std::string options = MachineOptionsText(config);
  std::string h = "# " + name + ": a session recorded in the window, " + start + "\n";
  h += "# machine options: " + options + "\n";
  h += "# replay: " + name + " --headless --script=" + std::filesystem::path(file).filename().string() +
       " " + options + "\n";
  h += "# The machine ran on the virtual clock, paced by real time; its only other input from\n"
       "# the host is the date and time of day below, which the replay uses too.\n";
  if (!config.drives.empty())
    h += "# The drives on host directories are read as they stand when the session is replayed.\n";
  return h + "start " + start + "\n";
}

}  // namespace

int HostMainWith(int argc, char** argv, const std::function<void()>& program, WindowRunner window) {
  const char* prog = argc > 0 && argv && argv[0] ? argv[0] : "pane";
  SetMessageProgram(std::filesystem::path(prog).filename().string());
  int status = 0;
  const std::optional<ParsedOptions> o = ParseHostOptions(argc, argv, std::cerr, status);
  if (!o) return status;
  // The script is read once, from here, and a bad one is reported before anything runs.
  std::string why;
  std::optional<ClockStart> start;
  auto script = std::make_unique<ScriptSpool>();
  std::string recordedOn;
  if (!o->host.script.empty() && !script->Fill(o->host.script, &why, &start, &recordedOn)) {
    Say(why);
    return 2;
  }
  // A recording replays to the same screens only on the machine it was made on.
  if (const std::string now = MachineOptionsText(o->config); !recordedOn.empty() && recordedOn != now)
    Say("the recording was made with the machine options " + EscapedForMessage(recordedOn) +
        ", this run has " + now + ": its screens may differ");
  // Drives of runs killed outright (their guardian with them) go now.
  RemoveStaleDrives(HostTempDir());
  if (!o->host.headless && !window) {
    Say("this program has no window; run it with --headless");
    return 2;
  }
  MachineConfig config = o->config;
  if (start)
    config.virtualStart = MachineConfig::VirtualStart{
        start->year, start->month, start->day,
        uint32_t(start->hour * 3600 + start->minute * 60 + start->second)};
  PrivateDrive drive;  // outlives the machine
  if (config.drives.empty()) {
    if (!drive.Make(&why)) {
      Say(why);
      return 2;
    }
    config.drives.push_back({'C', drive.path()});
  }
  if (o->host.headless) {
    return RunHeadless(config, std::move(script), o->host.screenshot, program);
  }
  WindowOptions w;
  w.nearest = o->host.nearest;
  w.fullscreen = o->host.fullscreen;
  w.scale = o->host.scale;
  w.program = std::filesystem::path(prog).filename().string();
  // A recording ends where the program ends, and so does its window.
  w.holdAtEnd = o->host.record.empty();
  Recorder recorder;
  if (!o->host.record.empty()) {
    // The run starts at the host's date and time of day; the recording carries it.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    config.virtualStart = MachineConfig::VirtualStart{
        tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        uint32_t(tm.tm_hour * 3600 + tm.tm_min * 60 + std::min(tm.tm_sec, 59))};
    if (!recorder.Open(o->host.record, RecordingHeader(prog, o->config, o->host.record, tm), &why)) {
      Say(why);
      return 2;
    }
    w.recorder = &recorder;
  }
  status = window(config, w, program, &why);
  // A recording that could not be written was said when it failed; the status says it too.
  if (w.recorder && !recorder.Finish(nullptr) && status != kNoDisplay)
    return kScreenshotFailedStatus;
  if (status == kNoDisplay) {
    Say("no window can be opened: " + why);
    Say("run it with --headless (and --script=FILE, --screenshot=FILE.png) instead");
    return 2;
  }
  return status;
}

}  // namespace pane
