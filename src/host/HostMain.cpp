#include "host/HostMain.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/Headless.h"
#include "host/Options.h"
#include "host/Script.h"

namespace pane {

int HostMainWith(int argc, char** argv, const std::function<void()>& program, WindowRunner window) {
  const char* prog = argc > 0 && argv && argv[0] ? argv[0] : "pane";
  int status = 0;
  const std::optional<ParsedOptions> o = ParseHostOptions(argc, argv, std::cerr, status);
  if (!o) return status;
  // A bad script is reported before anything runs.
  std::vector<ScriptStep> steps;
  std::string why;
  if (!o->host.script.empty() && !LoadScript(o->host.script, steps, &why)) {
    std::fprintf(stderr, "%s: %s\n", prog, why.c_str());
    return 2;
  }
  if (o->host.headless) return RunHeadless(o->config, std::move(steps), o->host.screenshot, program);
  if (!window) {
    std::fprintf(stderr, "%s: this program has no window; run it with --headless\n", prog);
    return 2;
  }
  WindowOptions w;
  w.nearest = o->host.nearest;
  w.fullscreen = o->host.fullscreen;
  status = window(o->config, w, program, &why);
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
