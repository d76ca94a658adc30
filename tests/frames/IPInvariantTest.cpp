// The save-under invariant of the partial stack under a seeded random sequence of pushes,
// pops, hides, shows, rotations, moves, drops and (nested) updates over covered regions,
// checked against the reference model after every step: in a 16-colour and a two-colour mode,
// with the mouse cursor shown and moved in between, and with a Pane heap so small that the
// images page out to extended memory and the swap file.
#include <gtest/gtest.h>

#include "FramesFixture.h"
#include "ModelRunner.h"

namespace pane {
namespace {

using testing::ModelLayer;
using testing::ScreenModel;

struct InvariantCase {
  const char* name;
  const char* mode;
  AdapterKind adapter;
  int32_t heap;      // VirtualHeapSize; 0 keeps the default
  uint32_t xmsKB;
  int minW, minH, maxW, maxH;  // the smallest and the largest partial
  bool paging;       // the store must have been used: XMS and the swap file
};
void PrintTo(const InvariantCase& c, std::ostream* os) { *os << c.name; }

constexpr int kSteps = 3000;
constexpr int kMaxLayers = 12;

class IPInvariantTest : public testing::FramesTest,
                        public ::testing::WithParamInterface<InvariantCase> {
 protected:
  IPInvariantTest() {
    config.adapter = GetParam().adapter;
    config.xmsKB = GetParam().xmsKB;
  }
};

// The partials from the bottom of the stack up.
std::vector<const void*> RealOrder() {
  std::vector<const void*> v;
  ImagePartial p = IPStack;
  while (p != nullptr && p->lstptr != nullptr) p = p->lstptr;
  for (; p != nullptr; p = p->nxtptr) v.push_back(p);
  return v;
}

class Runner : testing::ModelRunner {
 public:
  Runner(const InvariantCase& c, uint32_t seed)
      : ModelRunner(seed, {0, 0, uint16_t(std::min<int>(ActivePaneMode.Maxx(), 359)),
                           uint16_t(std::min<int>(ActivePaneMode.Maxy(), 199))}),
        c_(c) {}

  int cursorMoves = 0, cursorDrawnInUpdate = 0;

  // One random step; "" or what went wrong.
  std::string Step(int n) {
    auto& layers = model_.Layers();
    const int r = rng_.Below(100);
    if (layers.empty() || (r < 14 && layers.size() < std::size_t(kMaxLayers))) {
      Push();
    } else if (r < 20) {
      Pop();
    } else if (r < 30) {
      HideOrShow(false);
    } else if (r < 40) {
      HideOrShow(true);
    } else if (r < 52) {
      RotateRandom([](const void* id, const void* below) { IPRotate(Ip(id), Ip(below)); });
    } else if (r < 60) {
      MoveRandom();
    } else if (r < 66) {
      DropRandom();
    } else if (r < 86) {
      UpdateRandom(false);
    } else if (r < 92) {
      UpdateRandom(true);
    } else {
      Cursor();
    }
    return Check(n);
  }

  std::string Check(int n) {
    const bool cursor = MouseShow;
    if (cursor) HideMouse();
    const std::string why = CheckStep(
        n, RealOrder(),
        [](const void* id) {
          const ImagePartial p = Ip(id);
          return Rect{p->x, p->y, p->x1, p->y1};
        },
        [](const void* id) { return testing::PartialImage(Ip(id)); });
    if (cursor) ShowMouse();
    return why;
  }

  void DropAll() {
    while (IPStack != nullptr) IPDropImage(IPStack);
  }

 private:
  Rect RandomRect() {
    const int w = rng_.Between(c_.minW, c_.maxW), h = rng_.Between(c_.minH, c_.maxH);
    const int x = rng_.Between(0, Width(area_) - w), y = rng_.Between(0, Height(area_) - h);
    return {uint16_t(x), uint16_t(y), uint16_t(x + w - 1), uint16_t(y + h - 1)};
  }
  static int Width(const Rect& r) { return testing::Width(r); }
  static int Height(const Rect& r) { return testing::Height(r); }
  static ImagePartial Ip(const void* id) {
    return const_cast<ImagePartial>(static_cast<const ImageSlice*>(id));
  }
  static ImagePartial Ip(const ModelLayer& l) { return Ip(l.id); }
  // The mouse moved somewhere while an update is open: the handler must not draw it.
  void MouseDuringUpdate(const Rect& in) {
    if (rng_.Below(2) == 0) return;
    testing::MouseTo(rng_.Between(in.x, in.x1), rng_.Between(in.y, in.y1));
    ++cursorMoves;
  }

  void Push() {
    const Rect r = RandomRect();
    last_ = "push";
    IPPushImage(r.x, r.y, r.x1, r.y1);
    model_.Push(IPStack, r);
    ModelLayer& l = model_.Layers().back();
    IPPreparePartial(IPStack, r.x, r.y, r.x1, r.y1);
    Bars(l, r);
    IPCommitUpdate();
  }
  void Pop() {
    last_ = "pop";
    IPPopImage();
    model_.Remove(int(model_.Layers().size()) - 1);
  }
  void HideOrShow(bool show) {
    const int i = RandomLayer(show ? 0 : 1);
    if (i < 0) return;
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    if (!show) {
      last_ = "hide " + std::to_string(i);
      IPHideImage(Ip(l));
      l.shown = false;
      return;
    }
    Rect to = l.r;
    if (rng_.Below(2) == 0) to = RandomPlace(l.r);
    last_ = "show " + std::to_string(i);
    IPShowImage(Ip(l), to.x, to.y);
    l.r = to;
    l.shown = true;
  }
  void MoveRandom() {
    const int i = RandomLayer();
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    const Rect to = RandomPlace(l.r);
    last_ = "move " + std::to_string(i);
    IPMoveImage(Ip(l), to.x, to.y);
    l.r = to;
  }
  void DropRandom() {
    const int i = RandomLayer();
    last_ = "drop " + std::to_string(i);
    IPDropImage(Ip(model_.Layers()[std::size_t(i)]));
    model_.Remove(i);
  }
  void UpdateRandom(bool nested) {
    const int i = RandomLayer(1);
    if (i < 0) return;
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    ImagePartial ip = Ip(l);
    const Rect a = rng_.Below(3) == 0 ? l.r : RandomInside(l.r);
    last_ = std::string(nested ? "nested update " : "update ") + std::to_string(i);
    IPPreparePartial(ip, a.x, a.y, a.x1, a.y1);
    MouseDuringUpdate(a);
    Bars(l, a);
    if (nested) {
      const Rect b = RandomInside(l.r);
      IPPreparePartial(ip, b.x, b.y, b.x1, b.y1);
      MouseDuringUpdate(b);
      Bars(l, b);
      IPCommitUpdate();
      Bars(l, a);
    }
    IPCommitUpdate();
  }
  void Cursor() {
    last_ = "cursor";
    if (rng_.Below(3) == 0) {
      if (MouseShow) HideMouse(); else ShowMouse();
    }
    testing::MouseTo(rng_.Between(0, Width(area_) + 20), rng_.Between(0, Height(area_) + 20));
    ++cursorMoves;
  }

  const InvariantCase& c_;
};

TEST_P(IPInvariantTest, EveryStepKeepsTheScreenAndTheSaveUnders) {
  const InvariantCase& c = GetParam();
  int steps = 0, cursorMoves = 0;
  RunFrames(c.mode, [&] {
    if (c.heap != 0) VirtualHeapSize = c.heap;
    const std::vector<uint8_t> before = testing::ReadScreen();
    const int32_t avail = VMMaxavail();
    const uint32_t mem = MemAvail();
    Runner run(c, 20261224u);
    ShowMouse();
    for (; steps < kSteps; ++steps) {
      const std::string why = run.Step(steps);
      ASSERT_EQ(why, "") << "seed 20261224";
    }
    cursorMoves = run.cursorMoves;
    HideMouse();
    run.DropAll();
    // Everything given back, and the screen as it was.
    EXPECT_EQ(testing::ReadScreen(), before);
    EXPECT_EQ(VMMaxavail(), avail);
    // (The virtual store keeps its own records once it is set up.)
    if (!c.paging) {
      EXPECT_EQ(MemAvail(), mem);
    }
    if (c.paging) {
      EXPECT_NE(VirtualXMSHeap, nullptr);
      EXPECT_NE(VirtualDSKHeap, nullptr);
    }
  });
  EXPECT_EQ(steps, kSteps);
  EXPECT_GT(cursorMoves, kSteps / 20);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IPInvariantTest,
    ::testing::Values(
        InvariantCase{"vga16", "VGA640x480x16", AdapterKind::VGA, 0, 4096, 4, 3, 200, 150, false},
        InvariantCase{"cga2", "CGA640x200x2", AdapterKind::CGA, 0, 4096, 4, 3, 200, 120, false},
        // A 32 KB Pane heap and 16 KB of extended memory: images page out to both stores.
        InvariantCase{"paging", "VGA640x480x16", AdapterKind::VGA, 32768, 16, 80, 50, 160, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pane
