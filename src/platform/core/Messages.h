// What the machine and its host say to the user on standard error: one line each, starting
// with the program's name ("bookpick: ..."), so every message of a run is known as its own.
// The host main sets the name from argv[0]; until then it is "pane".
#pragma once

#include <string>
#include <string_view>

namespace pane {

void SetMessageProgram(std::string_view name);
const std::string& MessageProgram();
// Writes "<program>: <text>\n" to standard error.
void Say(std::string_view text);

}  // namespace pane
