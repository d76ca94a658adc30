#include "platform/core/Machine.h"
#include "platform/core/Messages.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"

namespace pane {

namespace detail {
Machine* g_machine = nullptr;
Memory* g_memory = nullptr;

void NoMachine() {
  Say("machine: no machine exists");
  std::abort();
}
}  // namespace detail

using detail::g_machine;

namespace {

volatile std::sig_atomic_t g_terminateSignal = 0;
volatile std::sig_atomic_t g_interruptSignal = 0;

extern "C" void OnTerminateSignal(int sig) { g_terminateSignal = sig; }
extern "C" void OnInterruptSignal(int) { g_interruptSignal = 1; }

// Host signals are caught while a program runs and put back afterwards. Every signal whose
// default would end the process (but the faults of the process itself) ends the program
// through its exit procedures instead, so it gives back what it holds; SIGINT is Ctrl+C.
constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL,
                                     SIGPWR};
constexpr std::size_t kTerminateCount = sizeof kTerminateSignals / sizeof kTerminateSignals[0];

class SignalScope {
 public:
  SignalScope() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < kTerminateCount; ++i)
      sigaction(kTerminateSignals[i], &sa, &oldTerm_[i]);
    sa.sa_handler = OnInterruptSignal;
    sigaction(SIGINT, &sa, &oldInt_);
    g_terminateSignal = 0;
    g_interruptSignal = 0;
  }
  ~SignalScope() {
    for (std::size_t i = 0; i < kTerminateCount; ++i)
      sigaction(kTerminateSignals[i], &oldTerm_[i], nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
  }

 private:
  struct sigaction oldTerm_[kTerminateCount] {}, oldInt_ {};
};

// Marks the machine as running for the length of a run, whatever ends it.
class RunningScope {
 public:
  explicit RunningScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningScope() { flag_ = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  bool& flag_;
};

// Runs a part of the run (the program, an exit procedure) and gives the code it ended with:
// `code` when it returns, the code of a Halt, 255 for a fault of any other kind, which is
// reported as a machine fault.
int RunPart(const std::function<void()>& part, int code) {
  try {
    part();
    return code;
  } catch (const HaltSignal& h) {
    return h.code;
  } catch (const std::exception& e) {
    Say(std::string("machine fault: ") + e.what());
  } catch (...) {
    Say("machine fault: an unknown exception ended the run");
  }
  return 255;
}

}  // namespace

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  if (g_machine) {
    Say("machine: only one machine may exist at a time");
    std::abort();
  }
  g_machine = this;
  memory_ = std::make_unique<Memory>();
  detail::g_memory = memory_.get();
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
  while (!devices_.empty()) {
    void (*clearSlot)(Machine&) = devices_.back().clearSlot;
    devices_.pop_back();
    clearSlot(*this);
  }
  detail::g_memory = nullptr;
  g_machine = nullptr;
}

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

int Machine::Run(const std::function<void()>& program) {
  SignalScope signals;
  RunningScope running(running_);
  endSignal_ = 0;
  RuntimeStart();
  int code = RunPart(program, 0);
  ExitCode = code;
  // The exit procedures, latest first. One that halts (or fails) ends itself with that code
  // and the chain goes on.
  while (ExitProc) {
    ExitProcedure p = ExitProc;
    ExitProc = nullptr;
    const int c = RunPart(p, code);
    if (c != code) ExitCode = code = c;
  }
  if (g_runError) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %d.\r\n", g_runError);
    ConsoleWrite(line, std::char_traits<char>::length(line));
  }
  return code & 0xFF;
}

void MachineFault(const char* what) {
  Say(std::string("machine fault: ") + what);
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
    g_machine->endSignal_ = sig;
    Halt(128 + sig);
  }
}

// The one place hardware interrupts are delivered: what is pending runs; when nothing is,
// the machine waits for the host or the next tick (or moves the virtual clock on).
void WaitForInterrupt() {
  PollHostSignals();
  if (DeliverPendingInterrupts()) return;
  Machine& m = TheMachine();
  Pit& pit = m.pit();
  if (!pit.Update()) {
    const double wait = pit.SecondsToNextTick();
    if (m.host()) {
      m.host()->Idle(wait);
    } else if (pit.mode() == ClockMode::Virtual) {
      pit.AdvanceVirtual(1);
    } else if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    pit.Update();
  }
  PollHostSignals();
  DeliverPendingInterrupts();
}

}  // namespace pane
