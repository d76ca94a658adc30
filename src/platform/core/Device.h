// What every part of the machine shares: the base of its devices, and the report of a fault
// of the machine itself. Includes nothing, so any part can use it without the rest.
#pragma once

namespace pane {

// A device of the machine (timer, keyboard, video, DOS, drivers). Devices are installed when
// the machine is made and live as long as it does.
class Device {
 public:
  virtual ~Device() = default;
};

// A fault of the machine itself (a jump to code that is not there, a pointer outside the
// address space): reported on standard error; while a program runs the run ends with status
// 255, otherwise the process aborts.
[[noreturn]] void MachineFault(const char* what);

}  // namespace pane
