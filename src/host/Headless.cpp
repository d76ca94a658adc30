/*
 * Runs a program without a window by answering the machine's calls to Idle. RunHeadless builds the
 * machine, makes the runner its host, runs the program and then works out the exit status. A call
 * to Idle first carries on a wait already under way, then takes script steps until one costs time
 * or feeds input, and returns so that the program can react. The flags for closing, ending and
 * failure are set before Halt, because an exit procedure that waits comes back into Idle.
 */
#include "host/Headless.h"
#include "platform/core/Messages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/Png.h"
#include "host/TextFonts.h"
#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseHardware.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"

namespace pane {

bool SaveScreenshot(const std::string& path, std::string* error) {
  std::vector<uint32_t> px;
  const ScreenFrame f = RenderScreen(px);
  if (!f.width) {
    if (error) *error = path + ": the machine has no screen";
    return false;
  }
  return WritePng(path, px.data(), f.width, f.height, f.width, f.displayWidth, f.displayHeight,
                  error);
}

HeadlessRunner::HeadlessRunner(std::unique_ptr<ScriptSource> source, std::string finalScreenshot)
    : source_(std::move(source)), finalScreenshot_(std::move(finalScreenshot)) {}

void HeadlessRunner::Screenshot(const std::string& path) {
  std::string why;
  if (!SaveScreenshot(path, &why)) {
    Say("screenshot: " + why);
    errors_.push_back(why);
  }
}

void HeadlessRunner::FinalScreenshot() {
  if (finalScreenshot_.empty() || finalTaken_) return;
  // Marked before the attempt, so a failed write is recorded once in errors_ and not tried again
  // by a later call.
  finalTaken_ = true;
  Screenshot(finalScreenshot_);
}

namespace {
bool InputWaiting() {
  Machine& m = TheMachine();
  if (auto* kb = m.Find<KeyboardController>(); kb && kb->Waiting()) return true;
  if (auto* mouse = m.Find<MouseHardware>(); mouse && mouse->queued()) return true;
  return false;
}
// One timer tick: the virtual clock moves on; the real one is waited for.
void LetTickPass() {
  Pit& pit = TheMachine().pit();
  if (pit.mode() == ClockMode::Virtual) {
    pit.AdvanceVirtual(1);
  } else if (const double s = pit.SecondsToNextTick(); s > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
  }
}
}  // namespace

void HeadlessRunner::StartSettle() {
  settling_ = true;
  quiet_ = 0;
  settled_ = 0;
  lastVersion_ = ScreenVersion();
}

bool HeadlessRunner::SettleStep() {
  const uint64_t v = ScreenVersion();
  // Input still queued counts as activity even when the screen stands still.
  if (v != lastVersion_ || InputWaiting()) {
    lastVersion_ = v;
    quiet_ = 0;
  } else {
    ++quiet_;
  }
  // The check comes before the tick: on a still screen with no input, 17 ticks pass and the 18th
  // call returns false without one. settled_ stops the wait after 1080 ticks when the screen keeps
  // changing.
  if (quiet_ >= kQuietTicks || settled_ >= kSettleLimit) {
    settling_ = false;
    return false;
  }
  ++settled_;
  LetTickPass();
  return true;
}

void HeadlessRunner::Run(const ScriptStep& s) {
  Machine& m = TheMachine();
  auto* kb = m.Find<KeyboardController>();
  using K = ScriptStep::Kind;
  switch (s.kind) {
    case K::Key:
      if (kb) kb->TypeChord(s.text);
      break;
    case K::KeyDown:
    case K::KeyUp:
      if (auto id = KeyboardController::KeyByName(s.text); kb && id) {
        if (s.kind == K::KeyDown) kb->Press(*id);
        else kb->Release(*id);
      }
      break;
    case K::Mouse: {
      const ScreenFrame f = CurrentScreenFrame();
      // At width 640, x 700 becomes 639. The inner max keeps the upper bound at 0 when the width
      // is 0, as std::clamp needs bounds in order.
      const int x = std::clamp(s.x, 0, std::max(0, f.width - 1));
      const int y = std::clamp(s.y, 0, std::max(0, f.height - 1));
      TheMouseHardware().Move(x, y);
      break;
    }
    case K::Press:
      TheMouseHardware().Press(s.button);
      break;
    case K::Release:
      TheMouseHardware().Release(s.button);
      break;
    default:
      break;
  }
}

void HeadlessRunner::Idle(double) {
  if (ticksLeft_ > 0) {
    --ticksLeft_;
    LetTickPass();
    return;
  }
  if (settling_ && SettleStep()) return;
  using K = ScriptStep::Kind;
  ScriptStep s;
  std::string why;
  while (!ending_ && source_->Next(s, &why)) {
    switch (s.kind) {
      case K::Ticks:
        if (s.count == 0) continue;
        // The first tick passes now and later calls spend the rest: a count of 3 leaves 2. A count
        // of 0 is skipped above, as the unsigned subtraction would wrap.
        ticksLeft_ = s.count - 1;
        LetTickPass();
        return;
      case K::Idle:
        StartSettle();
        if (SettleStep()) return;
        continue;
      case K::Screenshot:
        Screenshot(s.text);
        continue;
      case K::Close:
        // As closing the window does: the screen as it stands, then the exit procedures.
        if (closed_) continue;
        closed_ = true;
        FinalScreenshot();
        Halt(0);
        continue;
      default:
        Run(s);
        return;
    }
  }
  if (!why.empty() && !scriptFailed_) {
    // The script's steps could not be read on: say so, and end the program.
    Say(why);  // escaped where it was made
    scriptFailed_ = ending_ = scriptEnded_ = true;
    Halt(2);
  }
  // The script is used up: let the program settle, then end it.
  if (!ending_) {
    ending_ = true;
    StartSettle();
    if (SettleStep()) return;
  }
  if (scriptEnded_) {
    // An exit procedure waits: time passes for it, and one that still waits after as long as
    // an `idle` may take is ended too (the chain goes on with the next).
    if (++afterEnd_ > kSettleLimit) {
      // Starts the count afresh, so the next exit procedure gets its own 1080 turns.
      afterEnd_ = 0;
      Halt(3);
    }
    LetTickPass();
    return;
  }
  FinalScreenshot();
  scriptEnded_ = true;
  Halt(3);
}

int RunHeadless(MachineConfig config, std::unique_ptr<ScriptSource> source,
                const std::string& screenshot, const std::function<void()>& program) {
  Machine machine(config);
  InstallTextModeFonts();
  HeadlessRunner runner(std::move(source), screenshot);
  machine.SetHost(&runner);
  int status = machine.Run(program);
  // The runner is declared after the machine and so destroyed before it; the machine must not keep
  // pointing at it.
  machine.SetHost(nullptr);
  if (runner.scriptFailed()) return 2;
  if (runner.scriptEnded()) {
    Say("script ended before the program");
    status = 3;
  } else {
    runner.FinalScreenshot();
  }
  // Comes after the final screenshot, so that its failure counts too. A program's own status of 1,
  // say, is kept.
  if (!runner.errors().empty() && (status == 0 || status == 3)) {
    Say(std::to_string(runner.errors().size()) + " screenshot(s) could not be written");
    return kScreenshotFailedStatus;
  }
  return status;
}

}  // namespace pane
