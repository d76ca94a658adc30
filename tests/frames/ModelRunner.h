// What the invariant tests' runners share: a seeded random source, the area the layers stay
// in, the reference model over the screen there, the random picks of a step (a layer, a
// place, a rectangle inside another, bars drawn on the screen and into the model), and the
// step check that compares the real stack with the model after every step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FramesFixture.h"
#include "ScreenModel.h"

namespace pane::testing {

class ModelRunner {
 protected:
  ModelRunner(uint32_t seed, const Rect& area)
      : rng_(seed), area_(area), model_(area_, ReadScreen(area_)),
        colours_(int(ActivePaneMode.MaxColor()) + 1) {}

  // A random layer, or -1 when there is none: want -1 any, 0 a hidden one, 1 a shown one.
  int RandomLayer(int want = -1) {
    auto& layers = model_.Layers();
    std::vector<int> pick;
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (want < 0 || int(layers[i].shown) == want) pick.push_back(int(i));
    return pick.empty() ? -1 : pick[std::size_t(rng_.Below(int(pick.size())))];
  }
  // The size's rectangle at a random place in the area (x drawn before y).
  Rect RandomPlace(const Rect& size) {
    const int x = rng_.Between(0, Width(area_) - Width(size));
    const int y = rng_.Between(0, Height(area_) - Height(size));
    return {uint16_t(x), uint16_t(y), uint16_t(x + Width(size) - 1),
            uint16_t(y + Height(size) - 1)};
  }
  Rect RandomInside(const Rect& r) {
    const int x = rng_.Between(r.x, r.x1), y = rng_.Between(r.y, r.y1);
    return {uint16_t(x), uint16_t(y), uint16_t(rng_.Between(x, r.x1)),
            uint16_t(rng_.Between(y, r.y1))};
  }
  // One to three bars into a prepared rectangle of a layer, on the screen and in the model.
  void Bars(ModelLayer& l, const Rect& in) {
    for (int k = rng_.Between(1, 3); k > 0; --k) {
      const Rect bar = RandomInside(in);
      const uint8_t colour = uint8_t(rng_.Below(colours_));
      FastBar(bar.x, bar.y, bar.x1, bar.y1, colour);
      ScreenModel::Draw(l, bar, colour);
    }
  }
  // A random layer moved to just above another (the top one, the bottom, or any): rotate
  // does it on the real stack (below nil: to the bottom), then the model follows.
  void RotateRandom(const std::function<void(const void* id, const void* below)>& rotate) {
    auto& layers = model_.Layers();
    const int i = RandomLayer();
    const int k = rng_.Below(4);
    const int below = k == 0 ? int(layers.size()) - 1 : k == 1 ? -1 : RandomLayer();
    last_ = "rotate " + std::to_string(i) + " above " + std::to_string(below);
    rotate(layers[std::size_t(i)].id, below < 0 ? nullptr : layers[std::size_t(below)].id);
    if (below != i && below != i - 1) model_.Rotate(i, below);
  }

  // The check after step n: the real order (bottom first), each layer's rectangle and image
  // and the screen against the model, then the runner's own check (extra: "" when it holds).
  // "" when everything agrees, else the step, what it did and what went wrong first.
  std::string CheckStep(int n, const std::vector<const void*>& order,
                        const std::function<Rect(const void*)>& rectOf,
                        const std::function<std::vector<uint8_t>(const void*)>& imageOf,
                        const std::function<std::string()>& extra = {}) const {
    std::string why = model_.Check(order, rectOf, imageOf, ReadScreen(area_));
    if (why.empty() && extra) why = extra();
    return why.empty() ? why : "step " + std::to_string(n) + " (" + last_ + "): " + why;
  }

  Rng rng_;
  Rect area_;
  ScreenModel model_;
  int colours_;
  std::string last_;  // what the step did
};

}  // namespace pane::testing
