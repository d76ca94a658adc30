// The web page: the machine's screen on a <canvas> (one canvas pixel to one screen pixel,
// the page scales it by whole numbers at 4:3), keys and mouse from the page, the speaker
// through Web Audio. The page (shell.html) queues its input and wakes the host; the host is
// the machine's HostLink, and its waits yield to the browser (Asyncify), so an idle page
// costs next to nothing. The canvas is redrawn only when the screen changed, at most once
// a display frame. RunInWindow is this host in the page build, so the program's own main
// and the host options (read from the page's URL query) work as natively.
#pragma once

#include <cstdint>
#include <vector>

#include "host/HostMain.h"
#include "platform/devices/Keyboard.h"

namespace pane {

class PageHost : public HostLink {
 public:
  void Idle(double seconds) override;
  // Draws the screen when it changed (or always, when forced) and the frame time passed.
  void Present(bool force = false);

 private:
  bool TakeInput();  // applies one queued input of the page; false when none waits

  uint64_t shownVersion_ = 0;
  double lastCheck_ = -1;
  bool drawn_ = false;
  bool checkWaits_ = false;
  double nextTickMs_ = -1;  // virtual clock: when its next tick is due, in page time  // the last
                            // Present was too soon after the one before
  std::vector<uint32_t> screen_;
  std::vector<uint8_t> rgba_;
};

}  // namespace pane
