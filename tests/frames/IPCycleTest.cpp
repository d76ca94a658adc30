// Hide and show exchange a partial's image with the screen and, where a partial above covers
// it, with that partial's save-under (ipimg::ExchangeWithScreen); rotate passes the pixels of
// each covered piece round between the screen's copy, the partial and the partial above
// (ipimg::CyclePieces); none of them pushes overlap pieces. These tests run seeded random sequences of those operations twice from the
// same scene, once as the toolkit does them and once through pushed overlap pieces
// (IPPrepUpdate and IPCommitImg), and want the screen and every partial's rectangle,
// state and image the same after each step: in a 16-colour and a two-colour mode, with some
// images locked (their exchange copies bytes), and with a Pane heap too small for the three
// images of a piece at once (the pieces go through a scratch image).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FramesFixture.h"
#include "frames/IPImages.h"

namespace pane {
namespace {

using testing::Bar;
using testing::FramesTest;
using testing::ReadScreen;
using testing::Rng;

// Hide, show and rotate through pushed overlap pieces.
void PushedTakeOut(ImagePartial ip, ImagePartial& own) {
  IPCreatePartial(own, ip->x, ip->y, ip->x1, ip->y1);
  ImagePartial old = IPPrepUpdate(ip, own);
  IPCommitImg(old, ip);
}

void PushedPutIn(ImagePartial ip, ImagePartial own) {
  ImagePartial old = IPPrepUpdate(ip, ip);
  IPCommitImg(old, own);
  IPDropPartial(own);
}

void PushedHide(ImagePartial ip) {
  if (ip->ImageActive && ip->Imagesave != nullptr) {
    PushVPlevel();
    const bool shown = FreezeMouse(ip->x, ip->y, ip->x1, ip->y1);
    ImagePartial own = nullptr;
    PushedTakeOut(ip, own);
    ipimg::ExchangeImages(ip, own);
    IPDropPartial(own);
    UnFreezeMouse(shown);
    PopVPlevel();
  }
  ip->ImageActive = false;
}

void PushedShow(ImagePartial ip, uint16_t x, uint16_t y) {
  PushVPlevel();
  const uint16_t x1 = uint16_t(x + (ip->x1 - ip->x)), y1 = uint16_t(y + (ip->y1 - ip->y));
  const bool shown = FreezeMouse(x, y, x1, y1);
  IPSetCoord(ip, x, y, x1, y1);
  ImagePartial own = nullptr;
  IPCreatePartial(own, x, y, x1, y1);
  ipimg::ExchangeImages(ip, own);
  PushedPutIn(ip, own);
  UnFreezeMouse(shown);
  PopVPlevel();
  ip->ImageActive = true;
}

void PushedRotate(ImagePartial ip, ImagePartial below) {
  if (ip == below || ip->lstptr == below) return;
  PushVPlevel();
  const bool pixels = ip->ImageActive && ip->Imagesave != nullptr;
  bool shown = false;
  ImagePartial own = nullptr;
  if (pixels) {
    shown = FreezeMouse(ip->x, ip->y, ip->x1, ip->y1);
    PushedTakeOut(ip, own);
  }
  IPUnlink(ip);
  IPLink(ip, below);
  if (pixels) {
    PushedPutIn(ip, own);
    UnFreezeMouse(shown);
  }
  PopVPlevel();
}

struct CycleCase {
  const char* name;
  const char* mode;
  AdapterKind adapter;
  int32_t heap;  // VirtualHeapSize; 0 keeps the default
  int minSize, maxSize;
  bool lockSome;
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class IPCycleTest : public FramesTest, public ::testing::WithParamInterface<CycleCase> {
 protected:
  IPCycleTest() {
    config.adapter = GetParam().adapter;
    config.xmsKB = 4096;
  }
};

std::vector<ImagePartial> Stack() {
  std::vector<ImagePartial> v;
  for (ImagePartial p = IPStack; p != nullptr; p = p->lstptr) v.push_back(p);
  return v;
}

// The screen, then each partial from the top down: its rectangle, state and image.
std::vector<uint8_t> Snapshot() {
  std::vector<uint8_t> s = ReadScreen({0, 0, 399, 199});
  for (ImagePartial p : Stack()) {
    for (uint16_t v : {p->x, p->y, p->x1, p->y1}) {
      s.push_back(uint8_t(v));
      s.push_back(uint8_t(v >> 8));
    }
    s.push_back(p->ImageActive ? 1 : 0);
    const std::vector<uint8_t> img = testing::PartialImage(p);
    s.insert(s.end(), img.begin(), img.end());
  }
  return s;
}

// A scene of partials from the seed, then steps of hide, show and rotate, each step's snapshot
// appended to the result: by the toolkit's operations or through pushed pieces.
std::vector<std::vector<uint8_t>> RunSteps(const CycleCase& c, uint32_t seed, bool pushed,
                                           std::vector<std::string>& what) {
  Rng rng(seed);
  std::vector<std::vector<uint8_t>> shots;
  what.clear();
  auto place = [&](int w, int h) {
    const uint16_t x = uint16_t(rng.Between(0, 399 - w)), y = uint16_t(rng.Between(0, 199 - h));
    return Rect{x, y, uint16_t(x + w - 1), uint16_t(y + h - 1)};
  };
  for (int i = 0; i < 10; ++i) {
    const Rect r = place(rng.Between(c.minSize, c.maxSize), rng.Between(c.minSize, c.maxSize));
    IPPushImage(r.x, r.y, r.x1, r.y1);
    if (c.lockSome && i % 3 == 1) IPStack->Imagesave->MemoryLock = true;
    Bar(r, uint16_t(2 + i));
    Bar({uint16_t(r.x + 1), uint16_t(r.y + 1), uint16_t(r.x + 2), uint16_t(r.y + 2)}, 15);
  }
  for (int step = 0; step < 120; ++step) {
    const std::vector<ImagePartial> st = Stack();
    ImagePartial ip = st[std::size_t(rng.Below(int(st.size())))];
    const int op = rng.Below(3);
    if (op == 0 && ip->ImageActive) {
      what.push_back("hide");
      pushed ? PushedHide(ip) : IPHideImage(ip);
    } else if (op <= 1 && !ip->ImageActive) {
      const Rect to = place(ip->x1 - ip->x + 1, ip->y1 - ip->y + 1);
      what.push_back("show at " + std::to_string(to.x) + "," + std::to_string(to.y));
      pushed ? PushedShow(ip, to.x, to.y) : IPShowImage(ip, to.x, to.y);
    } else {
      ImagePartial below = st[std::size_t(rng.Below(int(st.size())))];
      what.push_back("rotate");
      pushed ? PushedRotate(ip, below) : IPRotate(ip, below);
    }
    shots.push_back(Snapshot());
  }
  while (IPStack != nullptr) IPDropImage(IPStack);
  return shots;
}

TEST_P(IPCycleTest, HideShowAndRotateDoWhatThePushedPiecesDo) {
  const CycleCase& c = GetParam();
  RunFrames(c.mode, [&] {
    if (c.heap != 0) VirtualHeapSize = c.heap;
    for (uint32_t seed : {7u, 1234u, 99991u}) {
      std::vector<std::string> ours, theirs;
      FastBar(0, 0, 399, 199, 1);
      const auto got = RunSteps(c, seed, false, ours);
      FastBar(0, 0, 399, 199, 1);
      const auto want = RunSteps(c, seed, true, theirs);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(got[i] == want[i]) << "seed " << seed << ", step " << i << ": " << ours[i];
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IPCycleTest,
    ::testing::Values(
        CycleCase{"vga16", "VGA640x480x16", AdapterKind::VGA, 0, 8, 160, false},
        CycleCase{"cga2", "CGA640x200x2", AdapterKind::CGA, 0, 8, 160, false},
        CycleCase{"locked", "VGA640x480x16", AdapterKind::VGA, 0, 8, 160, true},
        // A 32 KB Pane heap: a partial, its screen copy and the one above do not all fit.
        CycleCase{"paging", "VGA640x480x16", AdapterKind::VGA, 32768, 60, 150, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pane
