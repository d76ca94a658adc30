// The reference model of the invariant tests: a stack of rectangles, bottom first, each with
// its own picture and a shown flag, over a background. The screen is their composite; a
// shown layer's saved image is the composite of the layers below it, a hidden layer's its
// own picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frames/Rects.h"

namespace pane::testing {

struct ModelLayer {
  const void* id = nullptr;  // the partial or frame it stands for
  Rect r;
  bool shown = true;
  std::vector<uint8_t> pic;  // (x1 - x + 1) * (y1 - y + 1), row by row
};

inline int Width(const Rect& r) { return r.x1 - r.x + 1; }
inline int Height(const Rect& r) { return r.y1 - r.y + 1; }

class ScreenModel {
 public:
  // The area every layer stays in, and the screen's pixels there at the start.
  ScreenModel(const Rect& area, std::vector<uint8_t> background)
      : area_(area), bg_(std::move(background)) {}

  const Rect& Area() const { return area_; }
  std::vector<ModelLayer>& Layers() { return layers_; }
  const std::vector<ModelLayer>& Layers() const { return layers_; }
  int IndexOf(const void* id) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
      if (layers_[i].id == id) return int(i);
    return -1;
  }

  // The area as the layers [0, upto) make it.
  std::vector<uint8_t> Composite(std::size_t upto) const {
    std::vector<uint8_t> buf = bg_;
    for (std::size_t i = 0; i < upto && i < layers_.size(); ++i)
      if (layers_[i].shown) Paste(buf, layers_[i].r, layers_[i].pic);
    return buf;
  }
  std::vector<uint8_t> Composite() const { return Composite(layers_.size()); }

  // The pixels of r (inside the area) out of an area buffer.
  std::vector<uint8_t> Cut(const std::vector<uint8_t>& buf, const Rect& r) const {
    std::vector<uint8_t> out;
    out.reserve(std::size_t(Width(r)) * Height(r));
    for (int y = r.y; y <= r.y1; ++y)
      for (int x = r.x; x <= r.x1; ++x) out.push_back(buf[Index(x, y)]);
    return out;
  }

  // A new layer on top over what the screen shows now.
  void Push(const void* id, const Rect& r) {
    layers_.push_back({id, r, true, Cut(Composite(), r)});
  }
  // A bar drawn into a layer's picture (r in screen coordinates, cut to the layer).
  static void Draw(ModelLayer& l, const Rect& bar, uint8_t colour) {
    Rect o;
    if (!Intersect(bar, l.r, o)) return;
    for (int y = o.y; y <= o.y1; ++y)
      for (int x = o.x; x <= o.x1; ++x)
        l.pic[std::size_t(y - l.r.y) * Width(l.r) + std::size_t(x - l.r.x)] = colour;
  }
  void Remove(int i) { layers_.erase(layers_.begin() + i); }
  // Moves layer i to just above layer `below` (-1: to the bottom).
  void Rotate(int i, int below) {
    ModelLayer l = layers_[std::size_t(i)];
    layers_.erase(layers_.begin() + i);
    if (below > i) --below;
    layers_.insert(layers_.begin() + (below + 1), l);
  }

  // Compares the real state with the model: the ids bottom first, each layer's rectangle and
  // image, and the screen over the area. Returns "" or what differs first.
  std::string Check(const std::vector<const void*>& realOrder,
                    const std::function<Rect(const void*)>& rectOf,
                    const std::function<std::vector<uint8_t>(const void*)>& imageOf,
                    const std::vector<uint8_t>& screen) const {
    if (realOrder.size() != layers_.size())
      return "stack of " + std::to_string(realOrder.size()) + ", model " +
             std::to_string(layers_.size());
    std::vector<uint8_t> buf = bg_;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
      const ModelLayer& l = layers_[i];
      if (realOrder[i] != l.id) return "order differs at " + std::to_string(i);
      if (!(rectOf(l.id) == l.r)) return "rectangle of layer " + std::to_string(i);
      const std::vector<uint8_t> img = imageOf(l.id);
      const std::vector<uint8_t> want = l.shown ? Cut(buf, l.r) : l.pic;
      if (img != want)
        return std::string(l.shown ? "save-under" : "picture") + " of layer " + std::to_string(i) +
               Diff(img, want, l.r);
      if (l.shown) Paste(buf, l.r, l.pic);
    }
    if (screen != buf) return "screen" + Diff(screen, buf, area_);
    return "";
  }

 private:
  std::size_t Index(int x, int y) const {
    return std::size_t(y - area_.y) * Width(area_) + std::size_t(x - area_.x);
  }
  void Paste(std::vector<uint8_t>& buf, const Rect& r, const std::vector<uint8_t>& pic) const {
    for (int y = r.y; y <= r.y1; ++y)
      for (int x = r.x; x <= r.x1; ++x)
        buf[Index(x, y)] = pic[std::size_t(y - r.y) * Width(r) + std::size_t(x - r.x)];
  }
  static std::string Diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                          const Rect& r) {
    if (got.size() != want.size()) return ": " + std::to_string(got.size()) + " pixels";
    int n = 0, first = -1;
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) {
        if (first < 0) first = int(i);
        ++n;
      }
    const int x = r.x + first % Width(r), y = r.y + first / Width(r);
    return ": " + std::to_string(n) + " pixels, first at (" + std::to_string(x) + ", " +
           std::to_string(y) + ") " + std::to_string(got[std::size_t(first)]) + " for " +
           std::to_string(want[std::size_t(first)]);
  }

  Rect area_;
  std::vector<uint8_t> bg_;
  std::vector<ModelLayer> layers_;
};

}  // namespace pane::testing
