// The book picker in the window on the real clock, clicked as a remote desktop or a fast
// touchpad clicks: press and release in one batch of events. The click on a row picks its
// book, and the click on "Easy Out" ends the program with status 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/HostMain.h"
#include "host/sdl/SdlHost.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"

int bookpick_main(int argc, char** argv);

namespace pane {

extern std::function<int(const std::function<void()>&)> g_withProgram;  // RecordTest.cpp

namespace {

// Pushes each batch of events once the screen has been still for a few ticks; ends the
// program with 99 when the batches are used up and the program still runs.
class StillScreenUser : public HostLink {
 public:
  std::vector<std::vector<SDL_Event>> batches;
  std::vector<std::vector<uint32_t>> before;  // the screen as each batch was pushed
  HostLink* window = nullptr;

  void Idle(double seconds) override {
    const uint64_t t = TheMachine().pit().RaisedTicks();
    if (const uint64_t v = ScreenVersion(); v != version_) {
      version_ = v;
      changedAt_ = t;
    } else if (t - changedAt_ >= 6) {
      if (next_ == batches.size()) Halt(99);
      before.emplace_back();
      RenderScreen(before.back());
      for (SDL_Event& e : batches[next_++]) SDL_PushEvent(&e);
      changedAt_ = t;
    }
    window->Idle(seconds);
  }

 private:
  uint64_t version_ = ~uint64_t(0), changedAt_ = 0;
  std::size_t next_ = 0;
};

SDL_Event Button(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

TEST(SdlHostClickTest, ZeroLengthClicksPickARowAndPressEasyOut) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::fflush(nullptr);
  const pid_t pid = ::fork();  // the picker starts from fresh globals
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);
    StillScreenUser user;
    // The third row of the list (at y 85..104 on the VGA screen), then "Easy Out" in the
    // lower right corner, which only the pick uncovers.
    user.batches = {{Button(60, 96, true), Button(60, 96, false)},
                    {Button(580, 465, true), Button(580, 465, false)}};
    int status = -1;
    g_withProgram = [&](const std::function<void()>& body) {
      MachineConfig config;
      config.echoConsole = false;
      std::string why;
      status = RunInWindow(config, WindowOptions{}, [&] {
        user.window = TheMachine().host();
        TheMachine().SetHost(&user);
        body();
      }, &why);
      return 0;
    };
    char name[] = "bookpick";
    char* argv[] = {name, nullptr};
    bookpick_main(1, argv);
    const bool picked = user.before.size() == 2 && user.before[0] != user.before[1];
    std::fflush(nullptr);
    ::_exit(status == 0 && picked ? 0 : status == 0 ? 98 : status & 0xFF);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  // 99: "Easy Out" was never pressed; 98: it was, but the row's click changed nothing.
  EXPECT_EQ(WEXITSTATUS(st), 0);
}

}  // namespace
}  // namespace pane
