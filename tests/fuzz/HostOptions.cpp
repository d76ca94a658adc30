// Fuzz target: the host options. The bytes are the arguments, split at NUL bytes. A parse
// either gives options whose values lie in their ranges, or a message with status 2 (or the
// usage with status 0 after --help); it never throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/Options.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args = {"prog"};
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += char(data[i]);
    }
  }
  if (!cur.empty()) args.push_back(cur);
  if (args.size() > 64) return 0;
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  int status = -1;
  const auto o = pane::ParseHostOptions(int(args.size()), argv.data(), out, err, status);
  if (o) {
    Check(status == 0 && err.str().empty());
    const pane::MachineConfig& c = o->config;
    Check(c.conventionalKB >= 64 && c.conventionalKB <= 640);
    Check(c.xmsKB <= 65535 && c.emsKB <= 32768 && c.emsKB % 16 == 0 && c.umbKB <= 96);
    for (const auto& d : c.drives) Check(d.letter >= 'A' && d.letter <= 'Z' && !d.hostDir.empty());
    Check(o->host.headless || (o->host.script.empty() && o->host.screenshot.empty()));
  } else {
    Check(status == 0 ? !out.str().empty() : status == pane::kBadOptionsStatus && !err.str().empty());
  }
  return 0;
}
