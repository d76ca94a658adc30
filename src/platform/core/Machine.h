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
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Device.h"
#include "platform/core/Memory.h"
#include "platform/core/Pit.h"

namespace pane {

enum class AdapterKind { None, MDA, CGA, EGA, MCGA, VGA, Hercules, HerculesPlus, InColor };
enum class MousePresence { Driver, NoDriver, IretVector };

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
  // Where the virtual clock starts: a local date and the seconds since its midnight (none:
  // the fixed start). A recorded session carries the host's, so its replay sees that time.
  struct VirtualStart {
    int year = 1993, month = 1, day = 1;
    uint32_t seconds = 0;
  };
  std::optional<VirtualStart> virtualStart;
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

// The devices a machine is made of (each declared with its install function).
class Cpu;
class Speaker;
class KeyboardController;
class DosKernel;
class MouseHardware;
class MouseDriver;
class XmsDriver;
class EmsDriver;
namespace video {
class VideoDevice;
}

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return *memory_; }
  Pit& pit() { return *pit_; }

  // Runs the program: exit procedures run when it returns, calls Halt or fails in any other
  // way; the result is the exit status (code and 255; 255 after a fault).
  int Run(const std::function<void()>& program);
  // True while Run is active.
  bool running() const { return running_; }
  // The host signal that ended the last run through its exit procedures (0: none did).
  int endSignal() const { return endSignal_; }

  void SetHost(HostLink* host) { host_ = host; }
  HostLink* host() const { return host_; }

  // The devices, one slot for each kind, filled as the machine is made; a slot stays empty
  // when the configuration leaves its device out (no XMS, no mouse driver, ...).
  template <class T>
  T* Find() const {
    return const_cast<Machine*>(this)->Slot<T>();
  }
  template <class T>
  T& Get() const {
    T* p = Find<T>();
    if (!p) MissingDevice(typeid(T).name());
    return *p;
  }
  // Takes a device into the machine and its slot (install functions).
  template <class T>
  T& Add(std::unique_ptr<T> device) {
    T* p = device.get();
    devices_.push_back({std::move(device), [](Machine& m) { m.Slot<T>() = nullptr; }});
    Slot<T>() = p;
    return *p;
  }

  // What the text console received (standard output and error of the program).
  const std::string& ConsoleTranscript() const { return console_; }
  void ConsoleWrite(const char* data, std::size_t n);

 private:
  template <class>
  static constexpr bool kNotADevice = false;
  template <class T>
  T*& Slot() {
    if constexpr (std::is_same_v<T, Cpu>) return cpu_;
    else if constexpr (std::is_same_v<T, Speaker>) return speaker_;
    else if constexpr (std::is_same_v<T, KeyboardController>) return keyboard_;
    else if constexpr (std::is_same_v<T, video::VideoDevice>) return video_;
    else if constexpr (std::is_same_v<T, DosKernel>) return dos_;
    else if constexpr (std::is_same_v<T, MouseHardware>) return mouse_;
    else if constexpr (std::is_same_v<T, MouseDriver>) return mouseDriver_;
    else if constexpr (std::is_same_v<T, XmsDriver>) return xms_;
    else if constexpr (std::is_same_v<T, EmsDriver>) return ems_;
    else static_assert(kNotADevice<T>, "not a device of the machine");
  }
  [[noreturn]] static void MissingDevice(const char* name);

  MachineConfig config_;
  std::unique_ptr<Memory> memory_;
  std::unique_ptr<Pit> pit_;
  // The owners, in order of installation, each with what empties its slot when it goes.
  struct Owned {
    std::unique_ptr<Device> device;
    void (*clearSlot)(Machine&);
  };
  std::vector<Owned> devices_;
  Cpu* cpu_ = nullptr;
  Speaker* speaker_ = nullptr;
  KeyboardController* keyboard_ = nullptr;
  video::VideoDevice* video_ = nullptr;
  DosKernel* dos_ = nullptr;
  MouseHardware* mouse_ = nullptr;
  MouseDriver* mouseDriver_ = nullptr;
  XmsDriver* xms_ = nullptr;
  EmsDriver* ems_ = nullptr;
  HostLink* host_ = nullptr;
  std::string console_;
  bool running_ = false;
  int endSignal_ = 0;
  friend void PollHostSignals();
};

namespace detail {
extern Machine* g_machine;  // set while the machine exists
}  // namespace detail

// The machine of this process. Using it when none exists is a programming error.
inline Machine& TheMachine() {
  if (!detail::g_machine) [[unlikely]]
    detail::NoMachine();
  return *detail::g_machine;
}
inline bool MachineExists() { return detail::g_machine != nullptr; }

[[noreturn]] inline void MachineFault(const std::string& what) { MachineFault(what.c_str()); }

// Host signal state, polled by WaitForInterrupt.
void PollHostSignals();

}  // namespace pane
