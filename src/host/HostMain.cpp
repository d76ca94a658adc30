#include "host/HostMain.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "host/Headless.h"
#include "host/Options.h"
#include "host/PrivateDrive.h"
#include "host/Script.h"

namespace pane {

int HostMainWith(int argc, char** argv, const std::function<void()>& program, WindowRunner window) {
  const char* prog = argc > 0 && argv && argv[0] ? argv[0] : "pane";
  int status = 0;
  const std::optional<ParsedOptions> o = ParseHostOptions(argc, argv, std::cerr, status);
  if (!o) return status;
  // A bad script is reported before anything runs; the check reads it as a stream.
  std::string why;
  std::optional<ClockStart> start;
  if (!o->host.script.empty() && !CheckScript(o->host.script, &why, &start)) {
    std::fprintf(stderr, "%s: %s\n", prog, why.c_str());
    return 2;
  }
  if (!o->host.headless && !window) {
    std::fprintf(stderr, "%s: this program has no window; run it with --headless\n", prog);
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
      std::fprintf(stderr, "%s: %s\n", prog, why.c_str());
      return 2;
    }
    config.drives.push_back({'C', drive.path()});
  }
  if (o->host.headless) {
    std::unique_ptr<ScriptSource> source;
    if (o->host.script.empty()) {
      source = std::make_unique<ScriptSteps>(std::vector<ScriptStep>{});
    } else {
      auto file = std::make_unique<ScriptFile>();
      if (!file->Open(o->host.script, &why)) {
        std::fprintf(stderr, "%s: %s\n", prog, why.c_str());
        return 2;
      }
      source = std::move(file);
    }
    return RunHeadless(config, std::move(source), o->host.screenshot, program);
  }
  WindowOptions w;
  w.nearest = o->host.nearest;
  w.fullscreen = o->host.fullscreen;
  status = window(config, w, program, &why);
  if (status == kNoDisplay) {
    std::fprintf(stderr,
                 "%s: no display to open a window on (%s).\n"
                 "Run it with --headless (and --script=FILE, --screenshot=FILE.png) instead.\n",
                 prog, why.c_str());
    return 2;
  }
  return status;
}

}  // namespace pane
