#include "host/sdl/SdlHost.h"
#include "platform/core/Messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cmath>
#include <memory>

#include "host/Recorder.h"
#include "host/Script.h"
#include "host/TextFonts.h"
#include "host/WindowLook.h"
#include "platform/devices/MouseDriver.h"
#include "platform/core/Pit.h"
#include "platform/devices/MouseHardware.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"

namespace pane {

KeyId KeyOfScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    static constexpr KeyId kLetters[26] = {
        key::A, key::B, key::C, key::D, key::E, key::F, key::G, key::H, key::I,
        key::J, key::K, key::L, key::M, key::N, key::O, key::P, key::Q, key::R,
        key::S, key::T, key::U, key::V, key::W, key::X, key::Y, key::Z};
    return kLetters[sc - SDL_SCANCODE_A];
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return KeyId(key::D1 + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return KeyId(key::F1 + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_RETURN: return key::Enter;
    case SDL_SCANCODE_ESCAPE: return key::Esc;
    case SDL_SCANCODE_BACKSPACE: return key::Backspace;
    case SDL_SCANCODE_TAB: return key::Tab;
    case SDL_SCANCODE_SPACE: return key::Space;
    case SDL_SCANCODE_MINUS: return key::Minus;
    case SDL_SCANCODE_EQUALS: return key::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return key::LBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return key::RBracket;
    case SDL_SCANCODE_BACKSLASH: return key::Backslash;
    case SDL_SCANCODE_NONUSHASH: return key::Backslash;  // the same position on ISO boards
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;      // the 102nd key
    case SDL_SCANCODE_SEMICOLON: return key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return key::Quote;
    case SDL_SCANCODE_GRAVE: return key::Backquote;
    case SDL_SCANCODE_COMMA: return key::Comma;
    case SDL_SCANCODE_PERIOD: return key::Period;
    case SDL_SCANCODE_SLASH: return key::Slash;
    case SDL_SCANCODE_CAPSLOCK: return key::CapsLock;
    case SDL_SCANCODE_F11: return key::F11;
    case SDL_SCANCODE_F12: return key::F12;
    case SDL_SCANCODE_PRINTSCREEN: return key::PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK: return key::ScrollLock;
    case SDL_SCANCODE_PAUSE: return key::Pause;
    case SDL_SCANCODE_INSERT: return key::Insert;
    case SDL_SCANCODE_HOME: return key::Home;
    case SDL_SCANCODE_PAGEUP: return key::PgUp;
    case SDL_SCANCODE_DELETE: return key::Delete;
    case SDL_SCANCODE_END: return key::End;
    case SDL_SCANCODE_PAGEDOWN: return key::PgDn;
    case SDL_SCANCODE_RIGHT: return key::Right;
    case SDL_SCANCODE_LEFT: return key::Left;
    case SDL_SCANCODE_DOWN: return key::Down;
    case SDL_SCANCODE_UP: return key::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return key::NumLock;
    case SDL_SCANCODE_KP_DIVIDE: return key::KpSlash;
    case SDL_SCANCODE_KP_MULTIPLY: return key::KpStar;
    case SDL_SCANCODE_KP_MINUS: return key::KpMinus;
    case SDL_SCANCODE_KP_PLUS: return key::KpPlus;
    case SDL_SCANCODE_KP_ENTER: return key::KpEnter;
    case SDL_SCANCODE_KP_1: return key::Kp1;
    case SDL_SCANCODE_KP_2: return key::Kp2;
    case SDL_SCANCODE_KP_3: return key::Kp3;
    case SDL_SCANCODE_KP_4: return key::Kp4;
    case SDL_SCANCODE_KP_5: return key::Kp5;
    case SDL_SCANCODE_KP_6: return key::Kp6;
    case SDL_SCANCODE_KP_7: return key::Kp7;
    case SDL_SCANCODE_KP_8: return key::Kp8;
    case SDL_SCANCODE_KP_9: return key::Kp9;
    case SDL_SCANCODE_KP_0: return key::Kp0;
    case SDL_SCANCODE_KP_PERIOD: return key::KpDot;
    case SDL_SCANCODE_LCTRL: return key::LCtrl;
    case SDL_SCANCODE_LSHIFT: return key::LShift;
    case SDL_SCANCODE_LALT: return key::LAlt;
    case SDL_SCANCODE_RCTRL: return key::RCtrl;
    case SDL_SCANCODE_RSHIFT: return key::RShift;
    case SDL_SCANCODE_RALT: return key::RAlt;
    default: return 0;
  }
}

PixelRect LetterboxRect(int outW, int outH, int dw, int dh) {
  PixelRect r;
  if (outW <= 0 || outH <= 0 || dw <= 0 || dh <= 0) return r;
  // Width-bound when outW / outH < dw / dh.
  if (int64_t(outW) * dh <= int64_t(outH) * dw) {
    r.w = outW;
    r.h = int(int64_t(outW) * dh / dw);
  } else {
    r.h = outH;
    r.w = int(int64_t(outH) * dw / dh);
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

void ScreenPointOf(int winX, int winY, int winW, int winH, int outW, int outH, const PixelRect& pic,
                   int screenW, int screenH, int& sx, int& sy, bool* inside) {
  const double px = winW > 0 ? (winX + 0.5) * outW / winW : 0;
  const double py = winH > 0 ? (winY + 0.5) * outH / winH : 0;
  const bool in = pic.w > 0 && pic.h > 0 && px >= pic.x && px < pic.x + pic.w && py >= pic.y &&
                  py < pic.y + pic.h;
  if (inside) *inside = in;
  const double fx = pic.w > 0 ? (px - pic.x) * screenW / pic.w : 0;
  const double fy = pic.h > 0 ? (py - pic.y) * screenH / pic.h : 0;
  sx = std::clamp(int(std::floor(fx)), 0, std::max(0, screenW - 1));
  sy = std::clamp(int(std::floor(fy)), 0, std::max(0, screenH - 1));
}

void WindowPointOf(int sx, int sy, int winW, int winH, int outW, int outH, const PixelRect& pic,
                   int screenW, int screenH, int& wx, int& wy) {
  // The centre of the screen pixel in output pixels, then in window points.
  const double px = screenW > 0 ? pic.x + (sx + 0.5) * pic.w / screenW : 0;
  const double py = screenH > 0 ? pic.y + (sy + 0.5) * pic.h / screenH : 0;
  wx = outW > 0 ? int(std::floor(px * winW / outW)) : 0;
  wy = outH > 0 ? int(std::floor(py * winH / outH)) : 0;
  wx = std::clamp(wx, 0, std::max(0, winW - 1));
  wy = std::clamp(wy, 0, std::max(0, winH - 1));
}

namespace {

// The speaker's square wave, read by SDL's audio thread.
struct ToneState {
  std::atomic<double> hz{0};
  double phase = 0;
  int rate = 48000;
};
ToneState g_tone;

void AudioCallback(void* userdata, Uint8* stream, int len) {
  auto* t = static_cast<ToneState*>(userdata);
  float* out = reinterpret_cast<float*>(stream);
  const int n = len / int(sizeof(float));
  const double hz = t->hz.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    if (hz <= 0 || hz > t->rate / 2) {
      out[i] = 0;
      continue;
    }
    t->phase += hz / t->rate;
    t->phase -= std::floor(t->phase);
    out[i] = t->phase < 0.5 ? 0.15f : -0.15f;
  }
}

double Seconds(Uint64 ticks) { return double(ticks) / double(SDL_GetPerformanceFrequency()); }

// SDL marks the end of each pump with an event of its own; that one is no news.
int WakeOnEvent(void* sem, SDL_Event* e) {
  if (e->type != SDL_POLLSENTINEL) SDL_SemPost(static_cast<SDL_sem*>(sem));
  return 0;
}

// Whether the renderer draws through a GL that rasterises on the processor.
bool OnSoftwareGl(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
  if (!SDL_GL_GetCurrentContext()) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* name = get ? reinterpret_cast<const char*>(get(0x1F01 /* GL_RENDERER */)) : nullptr;
  if (!name) return false;
  return SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe") ||
         SDL_strstr(name, "Software Rasterizer");
}

}  // namespace

SdlHost::SdlHost(const WindowOptions& options) : options_(options) {}

SdlHost::~SdlHost() {
  if (MachineExists()) {
    if (auto* sp = TheMachine().Find<Speaker>()) sp->SetOutput(nullptr);
  }
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (wake_) {
    SDL_DelEventWatch(WakeOnEvent, wake_);
    SDL_DestroySemaphore(wake_);
  }
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlHost::Open(std::string* why) {
  ScreenFrame f = CurrentScreenFrame();
  if (!f.width) f = {640, 480, 640, 480};
  int scale = options_.scale;
  SDL_Rect usable;
  if (scale <= 0)
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                ? FirstWindowScale(f.displayWidth, f.displayHeight, usable.w, usable.h)
                : 1;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const std::string title =
      MachineExists() ? RunningTitle(options_.program, TheMachine().config()) : options_.program;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             f.displayWidth * scale, f.displayHeight * scale, flags);
  if (!window_) {
    if (why) *why = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  // A processor-side GL wakes a thread per core for every frame; SDL's own software renderer
  // putting shared-memory images to the display costs a fraction of that. A renderer the
  // user named is kept.
  if (renderer_ && !SDL_getenv("SDL_RENDER_DRIVER") && OnSoftwareGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    }
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    if (why) *why = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    bool rgb = false, argb = false;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      rgb |= info.texture_formats[i] == SDL_PIXELFORMAT_RGB888;
      argb |= info.texture_formats[i] == SDL_PIXELFORMAT_ARGB8888;
    }
    // Both keep a pixel as 0x??RRGGBB in a 32-bit word, as the machine renders it.
    format_ = rgb || !argb ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  }
  targets_ = SDL_RenderTargetSupported(renderer_);
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    frameSeconds_ = 1.0 / mode.refresh_rate;
  exact_ = MachineExists() && TheMachine().pit().mode() == ClockMode::Virtual;
  // These drivers have no blocking wait of their own, and SDL's fallback wakes every
  // millisecond; their only events are the ones pushed to the queue, which an event watch sees.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0)) {
    wake_ = SDL_CreateSemaphore(0);
    if (wake_) SDL_AddEventWatch(WakeOnEvent, wake_);
  }
  StartAudio();
  return true;
}

// The speaker's output; the audio device is opened at the first tone, so a program that never
// beeps never touches the sound system.
void SdlHost::StartAudio() {
  if (!MachineExists()) return;
  Speaker* sp = TheMachine().Find<Speaker>();
  if (!sp) return;
  sp->SetOutput([this](double hz) {
    if (hz > 0 && !audio_ && !audioFailed_) OpenAudio();
    g_tone.hz.store(hz, std::memory_order_relaxed);
  });
}

// Opens the sound device at the first tone. The sound libraries beneath SDL write their own
// complaints to standard error when no device answers (several lines each time); those are
// held back while the device is opened, and a failure is said once, in one line, after which
// the speaker stays silent.
void SdlHost::OpenAudio() {
  audioFailed_ = true;  // until it opens; nothing is tried twice
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool muted = saved >= 0 && devNull >= 0 && ::dup2(devNull, 2) >= 0;
  const bool init = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_AudioSpec want{}, have{};
  if (init) {
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = AudioCallback;
    want.userdata = &g_tone;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  std::string why = SDL_GetError();
  std::replace_if(why.begin(), why.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (muted) {
    std::fflush(stderr);
    ::dup2(saved, 2);
  }
  if (saved >= 0) ::close(saved);
  if (devNull >= 0) ::close(devNull);
  if (!audio_) {
    if (init) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Say("sound: no sound device could be opened (" + why + "); the speaker stays silent");
    return;
  }
  audioFailed_ = false;
  g_tone.rate = have.freq > 0 ? have.freq : 48000;
  SDL_PauseAudioDevice(audio_, 0);
}

bool SdlHost::Draw() {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const ScreenFrame f = CurrentScreenFrame();
  picture_ = LetterboxRect(ow, oh, f.displayWidth, f.displayHeight);
  if (!f.width || !picture_.w) {
    SDL_RenderPresent(renderer_);
    return true;
  }
  if (!screen_ || texW_ != f.width || texH_ != f.height) {
    if (screen_) SDL_DestroyTexture(screen_);
    screen_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
    if (!screen_) return false;
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    texW_ = f.width;
    texH_ = f.height;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) return false;
  RenderScreen(static_cast<uint32_t*>(pixels), std::size_t(pitch) / 4);
  SDL_UnlockTexture(screen_);

  const SDL_Rect dst{picture_.x, picture_.y, picture_.w, picture_.h};
  const int kx = std::max(1, picture_.w / f.width), ky = std::max(1, picture_.h / f.height);
  const bool exact = kx * f.width == picture_.w && ky * f.height == picture_.h;
  if (options_.nearest || !targets_ || exact) {
    SDL_RenderCopy(renderer_, screen_, nullptr, &dst);
  } else {
    // Whole-number nearest enlargement first, then one smooth step to the picture's size.
    const int sw = f.width * kx, sh = f.height * ky;
    if (!scaled_ || scaledW_ != sw || scaledH_ != sh) {
      if (scaled_) SDL_DestroyTexture(scaled_);
      scaled_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, sw, sh);
      scaledW_ = sw;
      scaledH_ = sh;
      if (scaled_) {
        SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
      }
    }
    if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &dst);
    } else {
      SDL_RenderCopy(renderer_, screen_, nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer_);
  return true;
}

bool SdlHost::Present(bool force) {
  if (!renderer_) return false;
  frameWaits_ = false;
  const uint64_t v = ScreenVersion();
  if (!force && !mustRedraw_ && v == shownVersion_) return false;
  const Uint64 now = SDL_GetPerformanceCounter();
  if (!force && lastPresent_ && Seconds(now - lastPresent_) < frameSeconds_) {
    frameWaits_ = true;
    return false;
  }
  if (!Draw()) return false;
  shownVersion_ = v;
  mustRedraw_ = false;
  lastPresent_ = now;
  ++presents_;
  return true;
}

void SdlHost::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  mustRedraw_ = true;
}

void SdlHost::MouseAt(int x, int y) {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const ScreenFrame f = CurrentScreenFrame();
  if (!f.width) return;
  const PixelRect pic = LetterboxRect(ow, oh, f.displayWidth, f.displayHeight);
  int sx = 0, sy = 0;
  bool inside = false;
  ScreenPointOf(x, y, ww, wh, ow, oh, pic, f.width, f.height, sx, sy, &inside);
  if (inside != pointerHidden_) {
    SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
    pointerHidden_ = inside;
  }
  if (sx == sentX_ && sy == sentY_) return;
  sentX_ = sx;
  sentY_ = sy;
  Send({Input::Kind::Move, 0, sx, sy, 0});
}

void SdlHost::Send(const Input& in) {
  // On the real clock inputs go to the machine at once, but a button change after another in
  // the same turn waits for the next: the event manager reads the button state, so a click
  // whose press and release come together would otherwise be gone before it is seen. Once
  // one input waits, the rest queue behind it, in order.
  const bool button = in.kind == Input::Kind::Press || in.kind == Input::Kind::Release;
  if (!exact_ && pending_.empty() && !(button && buttonThisTurn_)) {
    Apply(in);
    buttonThisTurn_ |= button;
    return;
  }
  // Motions waiting together become the last of them: the program sees where the mouse is.
  if (in.kind == Input::Kind::Move && !pending_.empty() && pending_.back().kind == Input::Kind::Move)
    pending_.back() = in;
  else
    pending_.push_back(in);
}

void SdlHost::Apply(const Input& in) {
  if (!MachineExists()) return;
  auto* kb = TheMachine().Find<KeyboardController>();
  Recorder* rec = options_.recorder;
  using K = Input::Kind;
  switch (in.kind) {
    case K::KeyDown:
    case K::KeyUp:
      if (kb) {
        if (in.kind == K::KeyDown) kb->Press(in.key);
        else kb->Release(in.key);
      }
      if (rec) rec->Input((in.kind == K::KeyDown ? "keydown " : "keyup ") + KeyName(in.key));
      break;
    case K::Move: {
      // Clamped to the screen as it is now, as a script's `mouse` is when carried out.
      const ScreenFrame f = CurrentScreenFrame();
      const int x = std::clamp(in.x, 0, std::max(0, f.width - 1));
      const int y = std::clamp(in.y, 0, std::max(0, f.height - 1));
      TheMouseHardware().Move(x, y);
      if (rec) rec->Input("mouse " + std::to_string(in.x) + " " + std::to_string(in.y));
      break;
    }
    case K::Press:
    case K::Release:
      if (in.kind == K::Press) TheMouseHardware().Press(in.button);
      else TheMouseHardware().Release(in.button);
      if (rec) rec->Input((in.kind == K::Press ? "press " : "release ") + ButtonName(in.button));
      break;
    case K::Close:
      if (rec) rec->Input("close");
      halted_ = true;
      Present(true);
      Halt(0);
  }
}

// Keys let go of while another window has the keyboard would stay down for ever.
void SdlHost::ReleaseEverything() {
  for (const KeyId k : down_) Send({Input::Kind::KeyUp, k, 0, 0, 0});
  down_.clear();
  for (const uint8_t b : {kMouseLeft, kMouseRight, kMouseMiddle})
    if (sentButtons_ & b) Send({Input::Kind::Release, 0, 0, 0, b});
  sentButtons_ = 0;
}

void SdlHost::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      if (exact_ && !closeSent_) Send({Input::Kind::Close, 0, 0, 0, 0});
      closeSent_ = true;
      closing_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (exact_ && !closeSent_) Send({Input::Kind::Close, 0, 0, 0, 0});
          closeSent_ = true;
          closing_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          ReleaseEverything();
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (pointerHidden_) SDL_ShowCursor(SDL_ENABLE);
          pointerHidden_ = false;
          break;
        default:
          mustRedraw_ = true;  // exposed, resized, moved to another display
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      mustRedraw_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;  // the keyboard makes its own repeats
      if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
        if (e.type == SDL_KEYDOWN) ToggleFullscreen();
        break;
      }
      const KeyId k = KeyOfScancode(e.key.keysym.scancode);
      if (!k) break;
      // A key a script has no name for would make a recording that cannot be replayed.
      if (options_.recorder && KeyName(k).empty()) break;
      const auto held = std::find(down_.begin(), down_.end(), k);
      if (e.type == SDL_KEYDOWN) {
        if (held != down_.end()) break;
        down_.push_back(k);
        Send({Input::Kind::KeyDown, k, 0, 0, 0});
      } else {
        if (held == down_.end()) break;  // pressed before the window had the keyboard
        down_.erase(held);
        Send({Input::Kind::KeyUp, k, 0, 0, 0});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (focused_ && MachineExists()) MouseAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!MachineExists()) break;
      const uint8_t b = e.button.button == SDL_BUTTON_LEFT    ? kMouseLeft
                        : e.button.button == SDL_BUTTON_RIGHT  ? kMouseRight
                        : e.button.button == SDL_BUTTON_MIDDLE ? kMouseMiddle
                                                               : 0;
      if (!b) break;
      MouseAt(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        sentButtons_ |= b;
        Send({Input::Kind::Press, 0, 0, 0, b});
      } else {
        sentButtons_ &= uint8_t(~b);
        Send({Input::Kind::Release, 0, 0, 0, b});
      }
      break;
    }
    default:
      break;
  }
}

// A program that moves the cursor itself (function 04h, or a reset's centring) leaves the
// driver away from where the hardware last put it; the host pointer is then warped there, so
// the next motion the host sends goes on from the program's place instead of jumping back.
void SdlHost::FollowProgramCursor() {
  if (!window_ || !renderer_ || !MachineExists() || !pending_.empty()) return;
  MouseDriver* d = TheMouseDriver();
  if (!d) return;
  const MouseSample hw = TheMouseHardware().state();
  const int px = d->x(), py = d->y();
  if (px == std::clamp<int>(hw.x, d->minX(), d->maxX()) &&
      py == std::clamp<int>(hw.y, d->minY(), d->maxY())) {
    warped_ = false;
    return;
  }
  if (warped_ && warpX_ == px && warpY_ == py) return;  // its motion is on the way
  // Only while the pointer is on the picture and the window has the keyboard: the pointer is
  // never pulled in from elsewhere.
  if (!pointerHidden_ || !focused_) return;
  const ScreenFrame f = CurrentScreenFrame();
  if (!f.width) return;
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const PixelRect pic = LetterboxRect(ow, oh, f.displayWidth, f.displayHeight);
  int wx = 0, wy = 0;
  WindowPointOf(std::clamp(px, 0, f.width - 1), std::clamp(py, 0, f.height - 1), ww, wh, ow, oh,
                pic, f.width, f.height, wx, wy);
  warped_ = true;
  warpX_ = px;
  warpY_ = py;
  SDL_WarpMouseInWindow(window_, wx, wy);
}

double SdlHost::WaitSeconds(Uint64 end) const {
  const Uint64 now = SDL_GetPerformanceCounter();
  double left = now < end ? Seconds(end - now) : 0;
  if (frameWaits_ && lastPresent_)
    left = std::min(left, std::max(frameSeconds_ - Seconds(now - lastPresent_), 0.0));
  return left;
}

// One wait for the whole time, never in short slices: SDL's own where it blocks on the
// display's connection, else the semaphore the event watch posts.
bool SdlHost::WaitEvent(SDL_Event& e, double seconds) {
  const int ms = seconds <= 0 ? 0 : int(std::ceil(seconds * 1000));
  if (!wake_) return SDL_WaitEventTimeout(&e, ms) != 0;
  while (SDL_SemTryWait(wake_) == 0) {
  }
  // Taken after the semaphore is emptied, so an event pushed from now on ends the wait.
  if (SDL_PollEvent(&e)) return true;
  if (ms > 0 && SDL_SemWaitTimeout(wake_, Uint32(ms)) == 0) {
    // SDL calls the watch before it queues the event, so an event pushed from another thread
    // may be a moment behind its post: give it that moment rather than the whole wait.
    for (int i = 0; i < 50; ++i) {
      if (SDL_PollEvent(&e)) return true;
      SDL_Delay(1);
    }
  }
  return SDL_PollEvent(&e) != 0;
}

void SdlHost::Idle(double seconds) {
  FollowProgramCursor();
  if (exact_) {
    IdleExact(seconds);
    return;
  }
  // The program has had a turn since the last one: held inputs go now, without a wait.
  buttonThisTurn_ = false;
  if (!pending_.empty()) {
    ApplyHeld();
    Present();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
  } else {
    WaitForEvents(seconds, false);
  }
  // The first close ends the program; its exit procedures may still wait here for input.
  if (closing_ && !halted_) {
    halted_ = true;
    Present(true);
    Halt(0);
  }
}

// Presents the screen and handles the host's events until the time has passed, or until a
// batch of events has come (untilInput false) or one of them gave an input (untilInput true);
// true when it stopped for the events.
bool SdlHost::WaitForEvents(double seconds, bool untilInput) {
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 end = SDL_GetPerformanceCounter() + Uint64(std::max(0.0, seconds) * double(freq));
  for (;;) {
    Present();
    SDL_Event e;
    if (WaitEvent(e, WaitSeconds(end))) {
      Handle(e);
      while (SDL_PollEvent(&e)) Handle(e);
      if (!untilInput || !pending_.empty()) return true;
      continue;
    }
    if (SDL_GetPerformanceCounter() >= end) return false;
  }
}

// The held inputs of a real-clock turn, up to the next button change after one applied.
void SdlHost::ApplyHeld() {
  while (!pending_.empty()) {
    const Input in = pending_.front();
    const bool button = in.kind == Input::Kind::Press || in.kind == Input::Kind::Release;
    if (button && buttonThisTurn_) break;
    pending_.pop_front();
    Apply(in);
    buttonThisTurn_ |= button;
  }
}

// One turn on the virtual clock: the next waiting input, or else the events of the host until
// one gives an input or the time of a tick has passed, when the tick comes.
void SdlHost::IdleExact(double seconds) {
  auto next = [this] {
    const Input in = pending_.front();
    pending_.pop_front();
    Apply(in);
  };
  if (!pending_.empty() || WaitForEvents(seconds, true)) return next();
  TheMachine().pit().AdvanceVirtual(1);
  if (options_.recorder) options_.recorder->Tick();
}

void SdlHost::HoldAtEnd(int status) {
  if (!window_) return;
  if (MachineExists())
    SDL_SetWindowTitle(window_, EndedTitle(options_.program, TheMachine().config(), status).c_str());
  SDL_ShowCursor(SDL_ENABLE);
  pointerHidden_ = false;
  g_tone.hz.store(0, std::memory_order_relaxed);  // a tone the program left on ends with it
  Present(true);
  for (;;) {
    SDL_Event e;
    if (WaitEvent(e, 1.0)) {
      switch (e.type) {
        case SDL_QUIT:
        case SDL_MOUSEBUTTONDOWN:
          return;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
          mustRedraw_ = true;
          break;
        case SDL_KEYDOWN:
          if (e.key.repeat) break;
          if (e.key.keysym.scancode != SDL_SCANCODE_F11) return;
          ToggleFullscreen();
          break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
          mustRedraw_ = true;
          break;
        default:
          break;
      }
    }
    if (mustRedraw_) Present(true);
  }
}

namespace {
// The displays the environment names, as set ("DISPLAY=:99, WAYLAND_DISPLAY=wayland-0").
std::string NamedDisplays() {
  std::string s;
  for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* v = SDL_getenv(name); v && *v) s += (s.empty() ? "" : ", ") + std::string(name) + "=" + v;
  return s;
}
}  // namespace

int RunInWindow(const MachineConfig& config, const WindowOptions& options,
                const std::function<void()>& program, std::string* why) {
  // With no display named at all, say so before SDL probes (and complains about) each one.
  const std::string displays = NamedDisplays();
  if (displays.empty()) {
    if (why) *why = "no X11 or Wayland display found";
    return kNoDisplay;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (why) *why = "the display " + displays + " cannot be opened (" + SDL_GetError() + ")";
    SDL_Quit();  // what the failed start set up
    return kNoDisplay;
  }
  // Without a display SDL falls back to drivers that show nothing; those count only when
  // asked for by name (SDL_VIDEODRIVER, as the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    if (why) *why = "the display " + displays + " cannot be opened";
    SDL_Quit();
    return kNoDisplay;
  }
  int status = kNoDisplay;
  {
    Machine machine(config);
    InstallTextModeFonts();
    SdlHost host(options);
    if (host.Open(why)) {
      host.Present(true);
      machine.SetHost(&host);
      status = machine.Run(program);
      machine.SetHost(nullptr);
      // A program that ended by itself leaves its last screen up ("BYE...", an abort's
      // message); a window the user closed, or a signal, ends at once.
      if (options.holdAtEnd && !host.closing() && !machine.endSignal()) host.HoldAtEnd(status);
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace pane
