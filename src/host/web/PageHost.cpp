#include "host/web/PageHost.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "host/TextFonts.h"
#include "host/web/WebKeys.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/MouseHardware.h"
#include "platform/devices/video/Video.h"

namespace pane {
namespace {

// The page's side (see shell.html): Module.pane holds the queue, the canvas and the sound.
EM_JS(void, PageDraw, (const uint8_t* rgba, int w, int h, int dw, int dh),
      { Module.pane.draw(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, dw, dh); });
EM_JS(void, PageTone, (double hz), { Module.pane.tone(hz); });
EM_JS(void, PageNearest, (), { Module.pane.nearest(); });
EM_JS(double, PageNow, (), { return performance.now(); });
// The program has ended. Once main has waited, the runtime no longer learns of its return,
// so the page is told here.
EM_JS(void, PageEnded, (int status), { Module.pane.ended(status); });
// One queued input into *into (kind, x, y, button), its key code into *code; 0 when
// none waits.
EM_JS(int, PageNextInput, (int* into, char* code, int codeSize), {
  var e = Module.pane.queue.shift();
  if (!e) return 0;
  HEAP32[into >> 2] = e.kind;
  HEAP32[(into >> 2) + 1] = e.x | 0;
  HEAP32[(into >> 2) + 2] = e.y | 0;
  HEAP32[(into >> 2) + 3] = e.button | 0;
  stringToUTF8(e.code || "", code, codeSize);
  return 1;
});
// Waits until the page queues an input or the time has passed; the browser runs meanwhile.
EM_ASYNC_JS(void, PageWait, (double ms), { await Module.pane.wait(ms); });

enum InputKind { kKeyDown = 1, kKeyUp = 2, kMove = 3, kPress = 4, kRelease = 5 };

constexpr double kFrameMs = 1000.0 / 60;

}  // namespace

void PageHost::Present(bool force) {
  const double now = PageNow();
  checkWaits_ = !force && drawn_ && now - lastCheck_ < kFrameMs;
  if (checkWaits_) return;
  lastCheck_ = now;
  const uint64_t v = ScreenVersion();
  if (!force && drawn_ && v == shownVersion_) return;
  const ScreenFrame f = RenderScreen(screen_);
  if (!f.width) return;
  rgba_.resize(screen_.size() * 4);
  for (std::size_t i = 0; i < screen_.size(); ++i) {
    const uint32_t p = screen_[i];
    rgba_[4 * i] = uint8_t(p >> 16);
    rgba_[4 * i + 1] = uint8_t(p >> 8);
    rgba_[4 * i + 2] = uint8_t(p);
    rgba_[4 * i + 3] = 255;
  }
  PageDraw(rgba_.data(), f.width, f.height, f.displayWidth, f.displayHeight);
  shownVersion_ = v;
  drawn_ = true;
}

bool PageHost::TakeInput() {
  int in[4] = {};
  char code[32] = {};
  if (!PageNextInput(in, code, int(sizeof code))) return false;
  Machine& m = TheMachine();
  auto* kb = m.Find<KeyboardController>();
  switch (in[0]) {
    case kKeyDown:
    case kKeyUp:
      if (const KeyId k = KeyOfCode(code); k && kb) {
        if (in[0] == kKeyDown)
          kb->Press(k);
        else
          kb->Release(k);
      }
      break;
    case kMove: {
      // Clamped to the screen as it is now, as a script's `mouse` is.
      const ScreenFrame f = CurrentScreenFrame();
      TheMouseHardware().Move(std::clamp(in[1], 0, std::max(0, f.width - 1)),
                              std::clamp(in[2], 0, std::max(0, f.height - 1)));
      break;
    }
    case kPress:
    case kRelease: {
      const uint8_t b = in[3] == 0   ? kMouseLeft
                        : in[3] == 1 ? kMouseMiddle
                        : in[3] == 2 ? kMouseRight
                                     : 0;
      if (!b) break;
      if (in[0] == kPress)
        TheMouseHardware().Press(b);
      else
        TheMouseHardware().Release(b);
      break;
    }
    default:
      break;
  }
  return true;
}

void PageHost::Idle(double seconds) {
  Present();
  if (TakeInput()) {
    while (TakeInput()) {
    }
    return;
  }
  // On a virtual clock (a recording, --clock=virtual) the host lets its ticks pass, paced by
  // real time, as the window does.
  Pit& pit = TheMachine().pit();
  const bool virtualClock = pit.mode() == ClockMode::Virtual;
  const double tickMs = Pit::kTickSeconds * 1000;
  if (virtualClock) {
    if (nextTickMs_ < 0) nextTickMs_ = PageNow() + tickMs;
    seconds = std::max(0.0, nextTickMs_ - PageNow()) / 1000;
  }
  // A look at the screen put off to the next frame: wake in time for it.
  double ms = std::max(0.0, seconds * 1000);
  if (checkWaits_) ms = std::min(ms, std::max(0.0, kFrameMs - (PageNow() - lastCheck_)));
  PageWait(ms);
  bool took = false;
  while (TakeInput()) took = true;
  if (virtualClock && !took && PageNow() >= nextTickMs_) {
    pit.AdvanceVirtual(1);
    // Behind by more than a tick (the page was in the background): go on from now.
    nextTickMs_ = std::max(nextTickMs_ + tickMs, PageNow());
  }
}

int RunInWindow(const MachineConfig& config, const WindowOptions& options,
                const std::function<void()>& program, std::string*) {
  if (options.nearest) PageNearest();
  Machine machine(config);
  InstallTextModeFonts();
  PageHost host;
  if (auto* sp = machine.Find<Speaker>()) sp->SetOutput([](double hz) { PageTone(hz); });
  host.Present(true);
  machine.SetHost(&host);
  const int status = machine.Run(program);
  machine.SetHost(nullptr);
  // The text screen the program left, "BYE..." on it.
  host.Present(true);
  if (auto* sp = machine.Find<Speaker>()) sp->SetOutput(nullptr);
  PageTone(0);
  PageEnded(status);
  return status;
}

}  // namespace pane
