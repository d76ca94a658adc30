// PGIDriver: the display drivers as bytes and as code. Builds driver images in the registry's
// layout (signature, text line, "RT", version, size, name, 102-byte mode records, FFFFh, the
// operation table, then the routines), places the images the program carries in its static
// data, and enters a driver: an operation table word is the offset of a routine in the image;
// the routine's bytes are a native trap (F1h 'P' family routine) that names the native code
// run for it. Slot 0 is the driver's entry, through which every operation is called.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/FastGrph.h"
#include "platform/core/Memory.h"

namespace pane {

// A window of screen pixels, both corners included.
struct LineWindow {
  int64_t x0, y0, x1, y1;
};

// CycleIMG's second and third images (the call's dst is its first; (dx, dy) is the part's
// corner in the second) and the part's corner in the third. With parts (CycleIMGParts), the
// call's part and third image are not used: each of the parts is cycled between the first,
// the second and its own third.
struct CycleImages {
  std::span<uint8_t> second, third;
  int32_t cx = 0, cy = 0;
  std::span<const CyclePart> parts;
};

// SwapScreenIMG's rectangles kept out of the exchange, SwapIMGParts's parts.
struct ImageSwaps {
  std::span<const ImagePart> keep;
  std::span<const SwapPart> parts;
};

// The arguments of one driver operation, the active mode record and the result.
struct DriverCall {
  uint16_t slot = 0;
  VideoInfoPtr mode;
  int32_t x = 0, y = 0, x1 = 0, y1 = 0;
  int32_t dx = 0, dy = 0, rows = 0, cols = 0;
  uint16_t from = 0, to = 0;
  uint16_t color = 0, bkcolor = 0;
  uint16_t op = 0;                 // Putbiti's put mode
  uint8_t ch = 0;                  // PaneWrtChar's code (at x, y), when codes is empty
  std::span<const uint8_t> codes;  // a run of codes on one line: code i at (xs[i], y)
  std::span<const uint16_t> xs;
  const uint8_t* table = nullptr;  // translation table (16 bytes) or pattern (8 bytes)
  FarPtr ptr;                      // SetVideoTable's record
  const LineWindow* window = nullptr;  // FastLine: draw only the line's pixels inside it
  std::span<uint8_t> dst;          // image written
  std::span<const uint8_t> src;    // image read
  const CycleImages* cycle = nullptr;  // CycleIMG: its second and third images
  const ImageSwaps* swaps = nullptr;   // SwapScreenIMG, SwapIMGParts
  int32_t result = 0;
  bool filled = false;  // the entry found the slot filled and ran its routine
};

// A call record with every field at its start value. The primitives start their records as
// copies of it: kept where they cannot see its bytes, it is copied in a few vector moves,
// where a record cleared in place is cleared with a string store whose start costs more.
extern const DriverCall kBlankCall;

struct DriverFamily;
struct Surface;
struct DriverState;

using DriverRoutine = void (*)(const DriverFamily& family, DriverCall& call);

// One driver's code: a routine per filled slot and what its drawing routines need.
struct DriverFamily {
  uint8_t id = 0;
  int planes = 1;  // bit planes of its screens and images: 4 (16 colours) or 1 (two colours)
  DriverRoutine routines[drvslot::kCount] = {};
  // The drawing surface of the display page that starts at pageOffset in the mode's video
  // memory; false when the mode record names no mode of this driver.
  bool (*surface)(VideoInfoPtr mode, uint32_t pageOffset, Surface& s) = nullptr;
  // Bytes between two display pages of the mode (0 for one page).
  uint32_t (*pageBytes)(VideoInfoPtr mode) = nullptr;
  // The first byte of the video memory the surfaces lie in (it changes with the machine):
  // a surface made earlier stands only while this is the same.
  const uint8_t* (*videoMemory)() = nullptr;
  DriverState* state = nullptr;
};

// Family ids in the native trap.
constexpr uint8_t kFamilyEgaVga16 = 1;
constexpr uint8_t kFamilyCga2 = 2;
constexpr uint8_t kFamilyHerc2 = 3;
const DriverFamily* FindDriverFamily(uint8_t id);

// The routine bytes at an offset of a driver image.
constexpr uint8_t kTrapOpcode = 0xF1;
constexpr uint8_t kTrapMark = 'P';
constexpr uint16_t kTrapSize = 4;
// The family and routine of the native trap at a linear address; nullptr when the bytes are
// no trap of a known routine.
const DriverFamily* DecodeTrap(uint32_t linear, uint8_t& routine);

// Calls the active mode's driver through its entry: true when the slot was filled (its
// routine ran and call.result holds its result), false when it is empty or no mode is active.
bool CallDriver(uint16_t slot, DriverCall& call);
// The entry routine (slot 0) of every driver: looks the slot up in the mode's operation table
// and runs the routine there; an empty slot returns with call.filled false.
void DriverEntry(const DriverFamily& family, DriverCall& call);

// ---- Building images ------------------------------------------------------------------------
struct ModeSpec {
  const char* name;
  int16_t number;
  uint16_t width, height;
  uint16_t chrWidth, chrHeight;
  uint16_t colors;  // 16 or 2
  uint16_t pages;
  uint16_t screenSeg;
  uint16_t bytesPerLine;
  uint16_t aspectx;
};

// An image in the registry's layout with a mode record for each of `modes` and, for each slot whose bit
// is set in `filled` (slot 0 always), a native trap of family `family`.
std::vector<uint8_t> BuildDriverImage(std::string_view text, std::string_view name, uint8_t family,
                                      std::span<const ModeSpec> modes, uint32_t filled);
// The bit set of the slots a family fills.
uint32_t FilledSlots(const DriverFamily& family);

// Places an image the program carries in its static data (with 32 spare bytes behind it) once
// per machine and returns its address. `key` tells the carried images apart.
FarPtr PlaceCarriedImage(int key, const std::vector<uint8_t>& image);

// Driver state back to start (the unit start-up of FastGrph calls it).
void ResetDriverStates();

}  // namespace pane
