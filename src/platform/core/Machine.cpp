#include "platform/core/Machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

Machine* g_machine = nullptr;

volatile std::sig_atomic_t g_terminateSignal = 0;
volatile std::sig_atomic_t g_interruptSignal = 0;

extern "C" void OnTerminateSignal(int sig) { g_terminateSignal = sig; }
extern "C" void OnInterruptSignal(int) { g_interruptSignal = 1; }

// Host signals are caught while a program runs and put back afterwards.
class SignalScope {
 public:
  SignalScope() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGHUP, &sa, &oldHup_);
    sa.sa_handler = OnInterruptSignal;
    sigaction(SIGINT, &sa, &oldInt_);
    g_terminateSignal = 0;
    g_interruptSignal = 0;
  }
  ~SignalScope() {
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
  }

 private:
  struct sigaction oldTerm_ {}, oldHup_ {}, oldInt_ {};
};

}  // namespace

void ResetRuntime();

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  if (g_machine) {
    std::fprintf(stderr, "machine: only one machine may exist at a time\n");
    std::abort();
  }
  g_machine = this;
  memory_ = std::make_unique<Memory>();
  pit_ = std::make_unique<Pit>(config_.clock);
  InstallCpu(*this);
  // Exceptions and the hardware interrupts point at the BIOS's bare IRET until a device
  // takes them; the rest of the table is empty, as DOS leaves it.
  memory_->WriteB(IretAddress().Linear(), kIretOpcode);
  for (int n = 0; n < 0x20; ++n) SetIntVec(uint8_t(n), IretAddress());
  for (int n = 0x70; n < 0x78; ++n) SetIntVec(uint8_t(n), IretAddress());
  ResetRuntime();
  InstallBios(*this);
  InstallKeyboard(*this);
  InstallVideo(*this);
  InstallDos(*this);
  InstallMouse(*this);
  InstallXms(*this);
  InstallEms(*this);
}

Machine::~Machine() {
  // Devices go in reverse order of installation.
  while (!devices_.empty()) devices_.pop_back();
  g_machine = nullptr;
}

void Machine::AddDevice(std::unique_ptr<Device> d) { devices_.push_back(std::move(d)); }

void Machine::MissingDevice(const char* name) {
  MachineFault(std::string("the machine has no device ") + name);
}

void Machine::ConsoleWrite(const char* data, std::size_t n) {
  console_.append(data, n);
  if (config_.echoConsole) {
    std::fwrite(data, 1, n, stdout);
    std::fflush(stdout);
  }
}

extern int g_runError;

int Machine::Run(const std::function<void()>& program) {
  SignalScope signals;
  running_ = true;
  g_runError = 0;
  int code = 0;
  try {
    program();
    code = 0;
  } catch (const HaltSignal& h) {
    code = h.code;
  }
  ExitCode = code;
  // The exit procedures, latest first. One that halts ends itself with that code and the
  // chain goes on.
  while (ExitProc) {
    ExitProcedure p = ExitProc;
    ExitProc = nullptr;
    try {
      p();
    } catch (const HaltSignal& h) {
      code = h.code;
      ExitCode = code;
    }
  }
  if (g_runError) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %d.\r\n", g_runError);
    ConsoleWrite(line, std::char_traits<char>::length(line));
  }
  running_ = false;
  return code & 0xFF;
}

Machine& TheMachine() {
  if (!g_machine) {
    std::fprintf(stderr, "machine: no machine exists\n");
    std::abort();
  }
  return *g_machine;
}

bool MachineExists() { return g_machine != nullptr; }

void MachineFault(const std::string& what) {
  std::fprintf(stderr, "machine fault: %s\n", what.c_str());
  if (g_machine && g_machine->running()) throw HaltSignal{255};
  std::abort();
}

void PollHostSignals() {
  if (!g_machine || !g_machine->running()) return;
  if (g_interruptSignal) {
    g_interruptSignal = 0;
    Registers r;
    Intr(0x23, r);  // Ctrl+C
  }
  if (const int sig = g_terminateSignal) {
    g_terminateSignal = 0;
    Halt(128 + sig);
  }
}

}  // namespace pane
