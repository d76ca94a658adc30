// The save-under invariant one level up: frames of one and of several bands (a small
// MaxWindowSize), drawn into through prepare/commit while others cover them, pushed, hidden,
// shown, rotated, moved and dropped in any order; after every step the screen, every frame's
// image and the partial stack agree with the reference model.
#include <gtest/gtest.h>

#include "FramesFixture.h"
#include "ModelRunner.h"

namespace pane {
namespace {

using testing::ModelLayer;

// The test expects exactly this many steps per mode, so a run that ends early fails even apart
// from the step's own message.
constexpr int kSteps = 2500;
constexpr int kMaxFrames = 10;

// A frame's image: its bands' images one under the other.
std::vector<uint8_t> FrameImage(const ImageStack* fs) {
  std::vector<uint8_t> img;
  // y is the row where the next band has to begin. For a frame on rows 20 to 69 with bands 20 to
  // 43 and 44 to 69 it goes 20, 44, 70, and 70 is y1 + 1. A gap, an overlap or a missing last band
  // gives an empty image.
  uint16_t y = fs->y;
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP) {
    if (s->x != fs->x || s->x1 != fs->x1 || s->y != y) return {};  // bands out of place
    const std::vector<uint8_t> band = testing::PartialImage(s);
    img.insert(img.end(), band.begin(), band.end());
    y = uint16_t(s->y1 + 1);
  }
  return y == fs->y1 + 1 ? img : std::vector<uint8_t>{};
}

// The frames bottom first; empty when the partial stack does not hold their slices in the
// same order, each frame's together from its first band up.
std::vector<const void*> FrameOrder() {
  std::vector<const void*> v;
  // Both stacks are first followed down to their lowest entry, then climbed together. p moves one
  // slice for each band of f, so a foreign or misplaced slice shows at once.
  ImageStkPtr f = StackPtr;
  while (f != nullptr && f->lstptr != nullptr) f = f->lstptr;
  ImagePartial p = IPStack;
  while (p != nullptr && p->lstptr != nullptr) p = p->lstptr;
  for (; f != nullptr; f = f->nxtptr) {
    ImagePartial last = nullptr;
    for (ImagePartial s = f->IPPtr; s != nullptr; s = s->nxtIP, p = p->nxtptr) {
      if (p != s) return {};
      last = s;
    }
    if (f->IPTop != last) return {};
    v.push_back(f);
  }
  // Slices left over above the last frame's bands count as a broken order too.
  return p == nullptr ? v : std::vector<const void*>{};
}

// Each step does one random operation on the real frames and the same one on the model, then
// compares the two. An operation that changes a frame's place, order or shown state must be
// mirrored in model_, or a later check fails for no fault of the frames.
class Runner : testing::ModelRunner {
 public:
  // Frames stay within a 400 by 240 area, or 400 by 200 on a 200-line screen. The corners are
  // inclusive, hence 399 and 239.
  Runner(uint32_t seed, int maxW, int maxH)
      : ModelRunner(seed, {0, 0, uint16_t(std::min<int>(ActivePaneMode.Maxx(), 399)),
                           uint16_t(std::min<int>(ActivePaneMode.Maxy(), 239))}),
        maxW_(maxW), maxH_(maxH) {}

  int bands = 0;  // frames made with more than one band

  std::string Step(int n) {
    auto& layers = model_.Layers();
    const int r = rng_.Below(100);
    // An empty stack forces a push, so the other operations have a layer to pick. With kMaxFrames
    // frames, a roll below 15 falls through to the drop, which then takes 25 rolls in 100 instead
    // of 10.
    if (layers.empty() || (r < 15 && layers.size() < std::size_t(kMaxFrames))) {
      Push();
    } else if (r < 25) {
      Drop();
    } else if (r < 35) {
      Hide();
    } else if (r < 45) {
      Show();
    } else if (r < 57) {
      RotateRandom([](const void* id, const void* below) { RotateStackImage(Fs(id), Fs(below)); });
    } else if (r < 65) {
      Move();
    } else if (r < 90) {
      Update(false);
    } else {
      Update(true);
    }
    return Check(n);
  }

  std::string Check(int n) const {
    return CheckStep(
        n, FrameOrder(),
        [](const void* id) {
          const ImageStkPtr f = Fs(id);
          return Rect{f->x, f->y, f->x1, f->y1};
        },
        [](const void* id) { return FrameImage(Fs(id)); },
        [this] {
          for (const ModelLayer& l : model_.Layers())
            if (Fs(l)->ImageActive != l.shown) return std::string("shown flag");
          return std::string();
        });
  }

  void DropAll() {
    while (StackPtr != nullptr) DropStackImage(StackPtr);
  }

 private:
  static ImageStkPtr Fs(const void* id) {
    return const_cast<ImageStkPtr>(static_cast<const ImageStack*>(id));
  }
  static ImageStkPtr Fs(const ModelLayer& l) { return Fs(l.id); }

  void Push() {
    // Edges are inclusive: a width of 8 gives x1 = 7.
    const Rect size{0, 0, uint16_t(rng_.Between(8, maxW_) - 1), uint16_t(rng_.Between(3, maxH_) - 1)};
    const Rect r = RandomPlace(size);
    last_ = "push";
    PushImage(r.x, r.y, r.x1, r.y1);
    if (StackPtr->IPPtr->nxtIP != nullptr) ++bands;
    // The model needs the new layer before the drawing, as Bars is handed Layers().back().
    model_.Push(StackPtr, r);
    PrepareForUpdate(StackPtr);
    Bars(model_.Layers().back(), r);
    CommitUpdate();
  }
  void Drop() {
    const int i = RandomLayer();
    last_ = "drop " + std::to_string(i);
    DropStackImage(Fs(model_.Layers()[std::size_t(i)]));
    model_.Remove(i);
  }
  void Hide() {
    const int i = RandomLayer(1);
    // A negative index means that no layer qualifies. The step then changes nothing, but is still
    // checked.
    if (i < 0) return;
    last_ = "hide " + std::to_string(i);
    HideImage(Fs(model_.Layers()[std::size_t(i)]));
    model_.Layers()[std::size_t(i)].shown = false;
  }
  void Show() {
    const int i = RandomLayer(0);
    if (i < 0) return;
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    // Half the time the frame comes back where it was, otherwise at a random place.
    const Rect to = rng_.Below(2) == 0 ? l.r : RandomPlace(l.r);
    last_ = "show " + std::to_string(i);
    ShowImage(Fs(l), to.x, to.y);
    l.r = to;
    l.shown = true;
  }
  void Move() {
    const int i = RandomLayer();
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    const Rect to = RandomPlace(l.r);
    last_ = "move " + std::to_string(i);
    MoveStackImage(Fs(l), to.x, to.y);
    l.r = to;
  }
  void Update(bool nested) {
    const int i = RandomLayer(1);
    if (i < 0) return;
    ModelLayer& l = model_.Layers()[std::size_t(i)];
    ImageStkPtr fs = Fs(l);
    const bool whole = rng_.Below(3) == 0;
    const Rect a = whole ? l.r : RandomInside(l.r);
    last_ = std::string(nested ? "nested update " : "update ") + std::to_string(i);
    if (whole)
      PrepareForUpdate(fs);
    else
      PrepareForPartialUpdate(fs, a.x, a.y, a.x1, a.y1);
    Bars(l, a);
    if (nested) {
      const Rect b = RandomInside(l.r);
      PrepareForPartialUpdate(fs, b.x, b.y, b.x1, b.y1);
      Bars(l, b);
      CommitUpdate();
      // The inner commit must leave the outer update open: a is drawn once more before the second
      // commit closes it.
      Bars(l, a);
    }
    CommitUpdate();
  }

  int maxW_, maxH_;
};

struct FrameCase {
  const char* name;
  const char* mode;
  AdapterKind adapter;
  int32_t maxWindow;  // MaxWindowSize set before the first frame (an upper bound)
  int maxW, maxH;     // the largest frame
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameInvariantTest : public testing::FramesTest,
                           public ::testing::WithParamInterface<FrameCase> {
 protected:
  // The constructor runs before SetUp, so the fixture starts with the case's adapter already
  // chosen.
  FrameInvariantTest() { config.adapter = GetParam().adapter; }
};

TEST_P(FrameInvariantTest, EveryStepKeepsTheScreenAndEveryFramesImage) {
  const FrameCase& c = GetParam();
  // Both counts live outside the lambda because a failed ASSERT_EQ leaves only the lambda, and the
  // checks after RunFrames still run.
  int steps = 0, bands = 0;
  RunFrames(c.mode, [&] {
    const std::vector<uint8_t> before = testing::ReadScreen();
    MaxWindowSize = c.maxWindow;
    // The fixed seed makes a failure repeatable. The failure message repeats it by hand, so change
    // both together.
    Runner run(20261225u, c.maxW, c.maxH);
    for (; steps < kSteps; ++steps) {
      const std::string why = run.Step(steps);
      ASSERT_EQ(why, "") << "seed 20261225";
    }
    bands = run.bands;
    run.DropAll();
    // With every frame dropped, the screen must be back to what it was before the first push.
    EXPECT_EQ(testing::ReadScreen(), before);
    EXPECT_EQ(IPStack, nullptr);
  });
  EXPECT_EQ(steps, kSteps);
  // Guards the test itself: without enough banded frames the band handling would go almost
  // unchecked.
  EXPECT_GT(bands, 50);  // many frames had several bands
}

// The largest frames fit the Runner's area: 240 by 160 in 400 by 240, and 380 by 190 in 400 by
// 200.
INSTANTIATE_TEST_SUITE_P(
    Modes, FrameInvariantTest,
    ::testing::Values(FrameCase{"vga16", "VGA640x480x16", AdapterKind::VGA, 4096, 240, 160},
                      FrameCase{"cga2", "CGA640x200x2", AdapterKind::CGA, 4096, 380, 190}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pane
