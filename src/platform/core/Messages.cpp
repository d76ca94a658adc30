/*
 * Keeps one program name and puts it before each message sent to standard error.
 */
#include "platform/core/Messages.h"

#include <cstdio>

namespace pane {
namespace {
std::string& Program() {
  // Built on first use, so even a static initializer may call Say.
  static std::string name = "pane";
  return name;
}
}  // namespace

void SetMessageProgram(std::string_view name) { Program() = name.empty() ? "pane" : name; }

const std::string& MessageProgram() { return Program(); }

void Say(std::string_view text) {
  std::string line = Program() + ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace pane
