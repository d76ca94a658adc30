// The SDL2 window: the machine's screen in its real colours at 4:3, sharp pixels (nearest
// neighbour by whole numbers, then one smooth step to the window; plain nearest on request),
// letterboxed in black, resizable, F11 for full screen. Host keys become set-1 scan codes of
// the keyboard controller by their physical position (US layout); the host mouse moves the
// machine's mouse in screen pixels; the speaker sounds through SDL audio. Idle waits block in
// SDL until input arrives or the next timer tick is due; the screen is presented only when it
// changed, at most at the display's rate. Closing the window ends the program through its
// exit procedures. On the real clock a button change waits for the program's next turn when
// another came in the same turn, so a click whose press and release arrive together is seen.
// The title names the program and the adapter; a program that ends by itself leaves its last
// screen up, the title saying so, until a key, a click or a close (`holdAtEnd`).
//
// On a virtual clock (always while recording) the window hands the machine exactly what a
// headless script would: one input a turn of the program's waiting, or one tick when the
// time of a tick passed with none, and never a turn with neither; so a recorded session
// replays headless to the same screens at the same ticks. When the program moves the cursor
// itself (mouse functions 00h and 04h), the host pointer is warped to it, so the next motion
// goes on from where the program put it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/HostMain.h"
#include "platform/devices/Keyboard.h"

namespace pane {

// The PC key at a physical key position; 0 for positions a PC/AT keyboard does not have.
KeyId KeyOfScancode(SDL_Scancode sc);

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
// The largest rectangle of aspect displayWidth : displayHeight centred in the output.
PixelRect LetterboxRect(int outW, int outH, int displayWidth, int displayHeight);
// The screen pixel under a window position: window coordinates are scaled to the output's
// pixels (high-DPI), taken relative to the letterboxed picture and clamped to the screen.
// *inside tells whether the position lies on the picture.
void ScreenPointOf(int winX, int winY, int winW, int winH, int outW, int outH, const PixelRect& pic,
                   int screenW, int screenH, int& sx, int& sy, bool* inside = nullptr);

// The window position whose pixel ScreenPointOf maps to screen pixel (sx, sy).
void WindowPointOf(int sx, int sy, int winW, int winH, int outW, int outH, const PixelRect& pic,
                   int screenW, int screenH, int& wx, int& wy);

class SdlHost : public HostLink {
 public:
  explicit SdlHost(const WindowOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Makes the window and renderer (SDL video must be initialised); false with SDL's reason.
  bool Open(std::string* why);
  void Idle(double seconds) override;

  // Handles one SDL event (input to the machine, window changes, close).
  void Handle(const SDL_Event& e);
  // Draws and presents the screen when it changed (or force), no oftener than the display
  // rate; true when it presented.
  bool Present(bool force = false);
  // The program has ended with `status`: the title says so, and the window keeps its last
  // screen until a key (but F11, which still toggles full screen), a click or a close.
  void HoldAtEnd(int status);
  // True once the user closed the window.
  bool closing() const { return closing_; }
  uint64_t presents() const { return presents_; }
  SDL_Window* window() const { return window_; }
  PixelRect picture() const { return picture_; }

 private:
  bool Draw();
  void ToggleFullscreen();
  // One input for the machine: applied at once on a real clock, else queued and applied one
  // a turn; recorded when recording.
  struct Input {
    enum class Kind { KeyDown, KeyUp, Move, Press, Release, Close } kind;
    KeyId key = 0;
    int x = 0, y = 0;
    uint8_t button = 0;
  };
  void Send(const Input& in);
  void Apply(const Input& in);
  void IdleExact(double seconds);
  bool WaitForEvents(double seconds, bool untilInput);
  void ApplyHeld();
  // The time to wait for events this turn: what is left until `end`, or until the next frame
  // may be presented when a changed screen waits for it.
  double WaitSeconds(Uint64 end) const;
  // Waits up to `seconds` for the next SDL event; false when none came.
  bool WaitEvent(SDL_Event& e, double seconds);
  void FollowProgramCursor();
  void ReleaseEverything();
  void MouseAt(int x, int y);
  void StartAudio();
  void OpenAudio();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // the machine's pixels, streaming
  SDL_Texture* scaled_ = nullptr;  // the whole-number enlargement (render target)
  Uint32 format_ = SDL_PIXELFORMAT_RGB888;
  int texW_ = 0, texH_ = 0, scaledW_ = 0, scaledH_ = 0;
  bool targets_ = false;
  PixelRect picture_;
  uint64_t shownVersion_ = 0;
  bool mustRedraw_ = true;
  bool frameWaits_ = false;  // the screen changed but the last present was too recent
  // Drivers whose own wait would poll every millisecond (dummy, offscreen): events pushed to
  // SDL's queue post this semaphore, and the wait blocks on it instead.
  SDL_sem* wake_ = nullptr;
  double frameSeconds_ = 1.0 / 60;
  Uint64 lastPresent_ = 0;
  uint64_t presents_ = 0;
  bool focused_ = true;
  bool closing_ = false;
  bool halted_ = false;
  bool pointerHidden_ = false;
  SDL_AudioDeviceID audio_ = 0;
  bool audioFailed_ = false;
  std::vector<KeyId> down_;  // keys this window pressed
  bool exact_ = false;       // virtual clock: one input or one tick a turn
  std::deque<Input> pending_;  // virtual clock: every input; real clock: the held ones
  bool buttonThisTurn_ = false;  // real clock: a button change reached the machine this turn
  int sentX_ = -1, sentY_ = -1;  // the mouse position this window last sent or queued
  uint8_t sentButtons_ = 0;
  bool closeSent_ = false;
  bool warped_ = false;  // the pointer was warped to (warpX_, warpY_), the program's cursor
  int warpX_ = 0, warpY_ = 0;
};

}  // namespace pane
