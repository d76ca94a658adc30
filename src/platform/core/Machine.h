// The simulated PC: its configuration, its devices and the run of one DOS program on it.
// One machine exists at a time in a process; `TheMachine()` is that machine. The program is
// a host function run by `Machine::Run`, which returns its exit status (the low eight bits
// of the code given to `Halt`, as DOS keeps them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Memory.h"

namespace pane {

enum class AdapterKind { None, MDA, CGA, EGA, MCGA, VGA, Hercules, HerculesPlus, InColor };
enum class MousePresence { Driver, NoDriver, IretVector };
enum class ClockMode { Real, Virtual };

struct DriveMapping {
  char letter = 'C';     // A..Z
  std::string hostDir;   // host directory that is the drive's root
};

// Everything that makes one machine differ from another. The host program's options fill it;
// the DOS program never sees it.
struct MachineConfig {
  uint32_t conventionalKB = 640;
  std::vector<DriveMapping> drives;  // empty: drive C: on a fresh private directory
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing) the defaults
  ClockMode clock = ClockMode::Real;
  AdapterKind adapter = AdapterKind::VGA;
  AdapterKind secondAdapter = AdapterKind::None;
  bool extendedVga = false;  // the extended 16-colour modes of the EGA/VGA driver
  MousePresence mouse = MousePresence::Driver;
  uint32_t xmsKB = 4096;
  uint32_t emsKB = 0;
  uint32_t umbKB = 0;
  std::optional<uint32_t> diskFreeKB;  // a drive reports at most this much free space
  bool echoConsole = true;             // copy the text console to the host's standard output
};

// A device of the machine (timer, keyboard, video, DOS, drivers). Devices are installed when
// the machine is made and live as long as it does.
class Device {
 public:
  virtual ~Device() = default;
};

// The host side that feeds the machine's input devices and shows its screen.
class HostLink {
 public:
  virtual ~HostLink() = default;
  // Called when the program waits and no interrupt is pending. Real clock: block until host
  // input arrives or `seconds` have passed. Virtual clock: feed the next input or advance
  // the clock. Either way the host may raise device input before returning.
  virtual void Idle(double seconds) = 0;
};

class Pit;

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return *memory_; }
  Pit& pit() { return *pit_; }

  // Runs the program: exit procedures run when it returns or calls Halt; the result is the
  // exit status (code and 255).
  int Run(const std::function<void()>& program);
  // True while Run is active.
  bool running() const { return running_; }

  void SetHost(HostLink* host) { host_ = host; }
  HostLink* host() const { return host_; }

  // The devices, found by type.
  void AddDevice(std::unique_ptr<Device> d);
  template <class T>
  T* Find() {
    for (auto& d : devices_)
      if (auto* p = dynamic_cast<T*>(d.get())) return p;
    return nullptr;
  }
  template <class T>
  T& Get() {
    T* p = Find<T>();
    if (!p) MissingDevice(typeid(T).name());
    return *p;
  }

  // What the text console received (standard output and error of the program).
  const std::string& ConsoleTranscript() const { return console_; }
  void ConsoleWrite(const char* data, std::size_t n);

 private:
  [[noreturn]] static void MissingDevice(const char* name);

  MachineConfig config_;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<Pit> pit_;
  std::vector<std::unique_ptr<Device>> devices_;
  HostLink* host_ = nullptr;
  std::string console_;
  bool running_ = false;
};

// The machine of this process. Using it when none exists is a programming error.
Machine& TheMachine();
bool MachineExists();

// A fault of the machine itself (a jump to code that is not there, a pointer outside the
// address space): reported on standard error and the run ends with status 255.
[[noreturn]] void MachineFault(const std::string& what);

// Host signal state, polled by WaitForInterrupt.
void PollHostSignals();

}  // namespace pane
