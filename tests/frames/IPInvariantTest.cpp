// The save-under invariant of the partial stack under a seeded random sequence of pushes,
// pops, hides, shows, rotations, moves, drops and (nested) updates over covered regions,
// checked against the reference model after every step: in a 16-colour and a two-colour mode,
// with the mouse cursor shown and moved in between, and with a Pane heap so small that the
// images page out to extended memory and the swap file.
#include <gtest/gtest.h>

#include "FramesFixture.h"
#include "ScreenModel.h"

namespace pane {
namespace {

using testing::ModeCase;
using testing::ModelLayer;
using testing::Rng;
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

class Runner {
 public:
  Runner(const InvariantCase& c, uint32_t seed)
      : c_(c), rng_(seed), area_{0, 0, uint16_t(std::min<int>(ActivePaneMode.Maxx(), 359)),
                                 uint16_t(std::min<int>(ActivePaneMode.Maxy(), 199))},
        model_(area_, testing::ReadScreen(area_)),
        colours_(int(ActivePaneMode.MaxColor()) + 1) {}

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
      RotateRandom();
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
    std::string why = model_.Check(
        RealOrder(),
        [](const void* id) {
          auto p = static_cast<const ImageSlice*>(id);
          return Rect{p->x, p->y, p->x1, p->y1};
        },
        [](const void* id) { return testing::PartialImage(const_cast<ImagePartial>(static_cast<const ImageSlice*>(id))); },
        testing::ReadScreen(area_));
    if (cursor) ShowMouse();
    if (!why.empty()) why = "step " + std::to_string(n) + " (" + last_ + "): " + why;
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
  Rect RandomInside(const Rect& r) {
    const int x = rng_.Between(r.x, r.x1), y = rng_.Between(r.y, r.y1);
    return {uint16_t(x), uint16_t(y), uint16_t(rng_.Between(x, r.x1)), uint16_t(rng_.Between(y, r.y1))};
  }
  int RandomLayer(int want = -1) {  // want: -1 any, 0 hidden, 1 shown
    auto& layers = model_.Layers();
    std::vector<int> pick;
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (want < 0 || int(layers[i].shown) == want) pick.push_back(int(i));
    return pick.empty() ? -1 : pick[std::size_t(rng_.Below(int(pick.size())))];
  }
  static ImagePartial Ip(const ModelLayer& l) {
    return const_cast<ImagePartial>(static_cast<const ImageSlice*>(l.id));
  }
  // Some bars into a prepared rectangle of a layer, on the screen and in the model.
  void Bars(ModelLayer& l, const Rect& in) {
    for (int k = rng_.Between(1, 3); k > 0; --k) {
      const Rect bar = RandomInside(in);
      const uint8_t colour = uint8_t(rng_.Below(colours_));
      FastBar(bar.x, bar.y, bar.x1, bar.y1, colour);
      ScreenModel::Draw(l, bar, colour);
    }
  }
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
    if (rng_.Below(2) == 0) {
      const int x = rng_.Between(0, Width(area_) - Width(l.r)), y = rng_.Between(0, Height(area_) - Height(l.r));
      to = {uint16_t(x), uint16_t(y), uint16_t(x + Width(l.r) - 1), uint16_t(y + Height(l.r) - 1)};
    }
    last_ = "show " + std::to_string(i);
    IPShowImage(Ip(l), to.x, to.y);
    l.r = to;
    l.shown = true;
  }
  void RotateRandom() {
    auto& layers = model_.Layers();
    const int i = RandomLayer();
    const int k = rng_.Below(4);
    int below = k == 0 ? int(layers.size()) - 1 : k == 1 ? -1 : RandomLayer();
    last_ = "rotate " + std::to_string(i) + " above " + std::to_string(below);
    IPRotate(Ip(layers[std::size_t(i)]), below < 0 ? nullptr : Ip(layers[std::size_t(below)]));
    if (below != i && below != i - 1) model_.Rotate(i, below);
  }
  void MoveRandom() {
    const int i = RandomLayer();
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    const int x = rng_.Between(0, Width(area_) - Width(l.r)), y = rng_.Between(0, Height(area_) - Height(l.r));
    last_ = "move " + std::to_string(i);
    IPMoveImage(Ip(l), uint16_t(x), uint16_t(y));
    l.r = {uint16_t(x), uint16_t(y), uint16_t(x + Width(l.r) - 1), uint16_t(y + Height(l.r) - 1)};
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
  Rng rng_;
  Rect area_;
  ScreenModel model_;
  int colours_;
  std::string last_;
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
