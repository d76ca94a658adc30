// The main function of every program of the machine: `HostMain(argc, argv, program)` reads
// the host options and the script (once, before anything runs), removes the private drives of
// runs killed outright, builds the machine and runs the DOS program (a host function) in the
// SDL window or headless, and returns the exit status for main to return. Every message starts
// with the program's name.
//
// Exit statuses beyond the program's own: 2 for bad options, an unreadable or bad script, or
// no display without --headless; 3 when the headless script ended before the program; 4 when
// a screenshot or the recording could not be written.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Machine.h"

namespace pane {

class Recorder;

struct WindowOptions {
  bool nearest = false;     // plain nearest-neighbour scaling instead of the smooth last step
  bool fullscreen = false;  // start in full screen (F11 toggles)
  Recorder* recorder = nullptr;  // --record: every input the machine takes is written here
  std::string program = "Pane";  // the program's name, for the window's title
  int scale = 0;            // the first size in multiples of the display size (0: what fits)
  // After the program ended by itself, keep the window on its last screen, the title saying
  // so, until a key, a click or closing the window.
  bool holdAtEnd = false;
};

// What RunInWindow returns when no window can be opened (no display); *why says what failed.
constexpr int kNoDisplay = -1;

// Runs the program in the SDL window on a machine of the configuration (src/host/sdl).
int RunInWindow(const MachineConfig& config, const WindowOptions& options,
                const std::function<void()>& program, std::string* why);

using WindowRunner = int (*)(const MachineConfig&, const WindowOptions&,
                             const std::function<void()>&, std::string*);

// HostMain with the window host given (nullptr: headless only).
int HostMainWith(int argc, char** argv, const std::function<void()>& program, WindowRunner window);

inline int HostMain(int argc, char** argv, const std::function<void()>& program) {
  return HostMainWith(argc, argv, program, &RunInWindow);
}

}  // namespace pane
