#include "host/HostMain.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/Headless.h"
#include "host/Script.h"

namespace pane {
namespace {

struct HostOptions {
  bool headless = false;
  std::string script;
  std::string screenshot;
  WindowOptions window;
  bool help = false;
};

bool ParseAdapter(std::string_view name, AdapterKind& k) {
  static constexpr struct {
    const char* name;
    AdapterKind kind;
  } kNames[] = {{"vga", AdapterKind::VGA},          {"ega", AdapterKind::EGA},
                {"cga", AdapterKind::CGA},          {"mcga", AdapterKind::MCGA},
                {"herc", AdapterKind::Hercules},    {"hercplus", AdapterKind::HerculesPlus},
                {"incolor", AdapterKind::InColor},  {"mda", AdapterKind::MDA}};
  for (const auto& n : kNames)
    if (name == n.name) {
      k = n.kind;
      return true;
    }
  return false;
}

bool ParseOptions(int argc, char** argv, MachineConfig& config, HostOptions& o, std::string& why) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string_view name, std::string& out) {
      if (a.substr(0, name.size()) != name || a.size() <= name.size() || a[name.size()] != '=')
        return false;
      out = std::string(a.substr(name.size() + 1));
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--nearest") o.window.nearest = true;
    else if (a == "--fullscreen") o.window.fullscreen = true;
    else if (a == "--svga") config.extendedVga = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (value("--script", o.script) || value("--screenshot", o.screenshot)) continue;
    else if (value("--adapter", v)) {
      const std::size_t comma = v.find(',');
      AdapterKind first, second = AdapterKind::None;
      if (!ParseAdapter(std::string_view(v).substr(0, comma), first) ||
          (comma != std::string::npos && !ParseAdapter(std::string_view(v).substr(comma + 1), second))) {
        why = "unknown adapter in \"" + std::string(a) +
              "\" (vga, ega, cga, mcga, herc, hercplus, incolor, mda; a second after a comma)";
        return false;
      }
      config.adapter = first;
      config.secondAdapter = second;
    } else {
      why = "unknown option \"" + std::string(a) + "\" (--help lists them)";
      return false;
    }
  }
  return true;
}

void PrintHelp(const char* prog) {
  std::printf(
      "usage: %s [options]\n"
      "  --headless           run without a window, on a virtual clock\n"
      "  --script=FILE        headless input script\n"
      "  --screenshot=FILE    headless: write the screen as a PNG at the end\n"
      "  --adapter=A[,B]      display adapter(s): vga ega cga mcga herc hercplus incolor mda\n"
      "  --svga               the extended 16-colour modes (800x600, 800x564, 752x564)\n"
      "  --nearest            window: plain nearest-neighbour scaling\n"
      "  --fullscreen         window: start in full screen (F11 toggles)\n",
      prog);
}

}  // namespace

int HostMainWith(int argc, char** argv, const std::function<void()>& program, WindowRunner window) {
  const char* prog = argc > 0 && argv[0] ? argv[0] : "pane";
  MachineConfig config;
  HostOptions o;
  std::string why;
  if (!ParseOptions(argc, argv, config, o, why)) {
    std::fprintf(stderr, "%s: %s\n", prog, why.c_str());
    return 2;
  }
  if (o.help) {
    PrintHelp(prog);
    return 0;
  }
  std::vector<ScriptStep> steps;
  if (!o.script.empty() && !LoadScript(o.script, steps, &why)) {
    std::fprintf(stderr, "%s: %s\n", prog, why.c_str());
    return 2;
  }
  if (!o.headless && (!o.script.empty() || !o.screenshot.empty())) {
    std::fprintf(stderr, "%s: --script and --screenshot need --headless\n", prog);
    return 2;
  }
  if (o.headless) return RunHeadless(config, std::move(steps), o.screenshot, program);
  if (!window) {
    std::fprintf(stderr, "%s: this program has no window; run it with --headless\n", prog);
    return 2;
  }
  const int status = window(config, o.window, program, &why);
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
