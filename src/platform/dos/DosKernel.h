// The machine's DOS kernel, host side: what the host layer and tests may ask of it outside
// the interrupts (the host directory of a drive, the environment a configuration gives, the
// clock it starts from). The DOS program itself reaches DOS only through interrupt 21h
// (and the helpers of "platform/dos/Dos.h", which call it); `InstallDos` (Devices.h) puts the
// kernel on a machine: interrupts 20h, 21h, 23h, 24h, 29h, the drives, the PSP and the
// environment block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Machine.h"
#include "platform/core/Memory.h"

namespace pane {

// The environment block at kEnvSeg:0000 holds at most this many bytes: the NAME=VALUE
// strings, the empty string that ends them, the count word and the program's path.
constexpr std::size_t kEnvironmentCapacity = (memmap::kEnvEnd - (uint32_t(memmap::kEnvSeg) << 4));

// The drive the machine boots from: C: when it is mapped (or no drive is given), else the
// lowest mapped drive.
char BootDrive(const MachineConfig& config);
// The environment of a configuration: COMSPEC, PATH and TMP as a DOS machine has them on its
// boot drive, then the configured entries (names in upper case; a configured name replaces
// the default, an empty value removes it).
std::vector<std::pair<std::string, std::string>> MachineEnvironment(const MachineConfig& config);
// Bytes the environment block of the configuration takes (compare with the capacity).
std::size_t EnvironmentSize(const MachineConfig& config);

// Host directory (real path) that a drive of the current machine is mapped to, "" when the
// drive is not mapped.
std::string DriveHostDir(char letter);

// The clock: DOS reads the tick count and the midnight flag through the BIOS time service
// (interrupt 1Ah), or straight from the BIOS data area when no BIOS answers there. When the
// machine starts with a count of 0 (the BIOS's virtual-clock start) DOS puts the time below.
// What the virtual clock starts from, so that runs replay: 12:00:00 on Friday 1 January 1993.
constexpr uint32_t kVirtualStartSeconds = 12 * 3600;
constexpr int kVirtualStartYear = 1993, kVirtualStartMonth = 1, kVirtualStartDay = 1;
// The BIOS counts 1573040 ticks (1800B0h) a day, about 18.2065 a second.
constexpr uint32_t kDosTicksPerDay = 0x1800B0;
uint32_t TicksOfSeconds(uint32_t seconds);

// Puts the program-side helpers of "platform/dos/Dos.h" back to their start (InstallDos does).
void ResetDosHelpers();

// The exit code a program ends with when Ctrl+C (interrupt 23h) reaches DOS's own handler,
// and when the critical error handler answers "abort".
constexpr int kCtrlCExitCode = 255;

}  // namespace pane
