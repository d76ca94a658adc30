#include "graphics/PGIDriver.h"

#include <algorithm>
#include <cstring>

#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/GRHERCBW.h"
#include "graphics/Raster.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

// Overwrites two bytes already in the vector, low byte first; the caller must have made room up to
// at + 1.
void PutW(std::vector<uint8_t>& v, std::size_t at, uint16_t w) {
  v[at] = uint8_t(w);
  v[at + 1] = uint8_t(w >> 8);
}

void AppendW(std::vector<uint8_t>& v, uint16_t w) {
  v.push_back(uint8_t(w));
  v.push_back(uint8_t(w >> 8));
}

// One mode record as the image holds it.
void AppendRecord(std::vector<uint8_t>& v, const ModeSpec& m) {
  const std::size_t at = v.size();
  v.resize(at + vir::kSize, 0);
  // A length byte and at most 21 characters; the resize above has already zeroed what a shorter
  // name leaves over.
  const std::size_t nameLen = std::min<std::size_t>(std::strlen(m.name), 21);
  v[at + vir::kModeName] = uint8_t(nameLen);
  std::memcpy(&v[at + vir::kModeName + 1], m.name, nameLen);
  const bool sixteen = m.colors > 2;
  PutW(v, at + vir::kModeNumber, uint16_t(m.number));
  // The record holds the last coordinate, not the size: a width of 640 is stored as 639.
  PutW(v, at + vir::kMaxx, uint16_t(m.width - 1));
  PutW(v, at + vir::kMaxy, uint16_t(m.height - 1));
  PutW(v, at + vir::kStdChrWidth, m.chrWidth);
  PutW(v, at + vir::kStdChrHeight, m.chrHeight);
  PutW(v, at + vir::kMaxColor, uint16_t(m.colors - 1));
  PutW(v, at + vir::kMaxPages, m.pages);
  PutW(v, at + vir::kMaxPalette, sixteen ? 16 : 1);
  PutW(v, at + vir::kActivePage, 0);
  PutW(v, at + vir::kScreenSeg, m.screenSeg);
  PutW(v, at + vir::kBytesPerLine, m.bytesPerLine);
  PutW(v, at + vir::kaspectx, m.aspectx);
  PutW(v, at + vir::kaspecty, 10000);
  PutW(v, at + vir::kRmwBits, FGNorm);
  v[at + vir::kEGApaletteflag] = sixteen ? 1 : 0;
  v[at + vir::kRGBpaletteflag] = sixteen ? 1 : 0;
  v[at + vir::kproportionalfont] = 1;
  PutW(v, at + vir::kPaneFillMask, 0xFFFF);
  PutW(v, at + vir::kwminx, 0);
  PutW(v, at + vir::kwminy, 0);
  PutW(v, at + vir::kwmaxx, uint16_t(m.width - 1));
  PutW(v, at + vir::kwmaxy, uint16_t(m.height - 1));
  v[at + vir::kclipped] = sixteen ? 0 : 1;
  PutW(v, at + vir::kMouseColor, 15);
}

// The images the program carries, by key: what each holds when the program starts, and
// where it lies in the machine with serial `machine`.
struct CarriedImage {
  // Compared by address, not by content, so the vector must outlive its entry here.
  const std::vector<uint8_t>* image = nullptr;
  uint32_t machine = 0;
  FarPtr at;
};
CarriedImage g_carried[8];
constexpr uint32_t kCarriedSpare = 32;

}  // namespace

const DriverFamily* FindDriverFamily(uint8_t id) {
  switch (id) {
    case kFamilyEgaVga16:
      return &GREVGA16Family();
    case kFamilyCga2:
      return &GRCGABWFamily();
    case kFamilyHerc2:
      return &GRHERCBWFamily();
    default:
      return nullptr;
  }
}

const DriverFamily* DecodeTrap(uint32_t linear, uint8_t& routine) {
  const Memory& m = Mem();
  if (m.ReadB(linear) != kTrapOpcode || m.ReadB(linear + 1) != kTrapMark) return nullptr;
  const DriverFamily* f = FindDriverFamily(m.ReadB(linear + 2));
  // Set even when the decode then fails, so callers must test the returned pointer before using
  // it. The range check below comes before the table is indexed.
  routine = m.ReadB(linear + 3);
  if (!f || routine >= drvslot::kCount || !f->routines[routine]) return nullptr;
  return f;
}

namespace {

// A trap decoded once: where it lies, the four bytes it was decoded from and what they name.
// It stands as long as the same bytes are found at the same place, so a driver image that is
// moved, rewritten or replaced (or a new machine) is decoded afresh.
struct DecodedTrap {
  uint32_t at = 0;
  uint32_t bytes = 0;
  const DriverFamily* family = nullptr;
  uint8_t routine = 0;
};

DecodedTrap g_entryTrap;                     // the selected driver's entry

// A trap not decoded before at that place or with those bytes.
[[gnu::noinline]] const DriverFamily* Decode(DecodedTrap& memo, uint32_t linear, uint32_t bytes,
                                             uint8_t& routine) {
  const DriverFamily* f = DecodeTrap(linear, routine);
  memo = DecodedTrap{linear, bytes, f, routine};
  return f;
}

inline const DriverFamily* Decoded(DecodedTrap& memo, const Memory& m, uint32_t linear,
                                   uint8_t& routine) {
  // The bytes are read where the memo says, so the load need not wait for the address.
  if (memo.family && memo.at == linear && m.ReadD(memo.at) == memo.bytes) [[likely]] {
    routine = memo.routine;
    return memo.family;
  }
  return Decode(memo, linear, m.ReadD(linear), routine);
}

}  // namespace

const DriverCall kBlankCall{};

bool CallDriver(uint16_t slot, DriverCall& call) {
  if (!ActivePaneMode || driverentry.IsNil()) return false;
  uint8_t routine = 0;
  const DriverFamily* f = Decoded(g_entryTrap, Mem(), driverentry.Linear(), routine);
  if (!f || routine != drvslot::kEntry) return false;
  call.slot = slot;
  call.mode = ActivePaneMode;
  call.filled = false;
  f->routines[drvslot::kEntry](*f, call);
  return call.filled;
}

namespace {

// Where a slot's routine was last found: the mode record, its two far pointers and the table
// word as they lay, and the trap there. Each of them read again from the place it was found
// at, all at once, tells whether the memo still stands, with no load waiting for another.
struct SlotMemo {
  uint32_t record = 0;
  uint32_t tablePtr = 0, imagePtr = 0;
  uint32_t wordAt = 0;  // the slot's table word
  uint16_t ofs = 0;
  DecodedTrap trap;
};
SlotMemo g_slotMemos[drvslot::kCount];

[[gnu::noinline]] const DriverFamily* FindSlot(SlotMemo& memo, const Memory& m, uint32_t record,
                                              uint16_t slot, uint8_t& routine) {
  const uint32_t tablePtr = m.ReadD(record + vir::kDriverJumpTable);
  const uint32_t imagePtr = m.ReadD(record + vir::kDriverAddr);
  const uint32_t wordAt = FarPtr::Unpack(tablePtr).Linear() + 2u * slot;
  const uint16_t ofs = m.ReadW(wordAt);
  if (ofs == 0) {
    memo = SlotMemo();
    return nullptr;
  }
  const uint32_t at = FarPtr::Unpack(imagePtr).Linear() + ofs;
  const uint32_t bytes = m.ReadD(at);
  memo = SlotMemo{record, tablePtr, imagePtr, wordAt, ofs, {}};
  return Decode(memo.trap, at, bytes, routine);
}

}  // namespace

void DriverEntry(const DriverFamily&, DriverCall& call) {
  if (call.slot == drvslot::kEntry || call.slot >= drvslot::kCount) return;
  const Memory& m = Mem();
  const uint32_t record = call.mode.Far().Linear();
  SlotMemo& memo = g_slotMemos[call.slot];
  uint8_t routine = memo.trap.routine;
  const DriverFamily* g = memo.trap.family;
  if (!g || memo.record != record || m.ReadD(record + vir::kDriverJumpTable) != memo.tablePtr ||
      m.ReadD(record + vir::kDriverAddr) != memo.imagePtr || m.ReadW(memo.wordAt) != memo.ofs ||
      m.ReadD(memo.trap.at) != memo.trap.bytes) [[unlikely]]
    g = FindSlot(memo, m, record, call.slot, routine);
  if (!g || routine == drvslot::kEntry) return;
  call.filled = true;
  g->routines[routine](*g, call);
}

// One bit per slot in 32 bits, so drvslot::kCount must not go above 32.
uint32_t FilledSlots(const DriverFamily& family) {
  uint32_t bits = 0;
  for (uint16_t s = 0; s < drvslot::kCount; ++s)
    if (family.routines[s]) bits |= 1u << s;
  return bits;
}

std::vector<uint8_t> BuildDriverImage(std::string_view text, std::string_view name, uint8_t family,
                                      std::span<const ModeSpec> modes, uint32_t filled) {
  std::vector<uint8_t> v = {'R', 'T', 0x08, 0x08};
  v.insert(v.end(), text.begin(), text.end());
  v.insert(v.end(), {0x0D, 0x0A, 0x1A, 0x00});
  v.insert(v.end(), {'R', 'T'});
  AppendW(v, 0x0300);  // version 3.00
  const std::size_t sizeAt = v.size();
  // Holds the place of the size word, which is known only when everything has been appended.
  AppendW(v, 0);
  const std::size_t nameLen = std::min<std::size_t>(name.size(), 255);
  v.push_back(uint8_t(nameLen));
  v.insert(v.end(), name.begin(), name.begin() + std::ptrdiff_t(nameLen));
  v.push_back(0);
  for (const ModeSpec& m : modes) AppendRecord(v, m);
  AppendW(v, 0xFFFF);
  const std::size_t tableAt = v.size();
  v.resize(tableAt + 2 * drvslot::kCount, 0);
  // The entry is forced in, since no operation can be reached without it.
  filled |= 1u << drvslot::kEntry;
  for (uint16_t s = 0; s < drvslot::kCount; ++s) {
    if (!(filled & (1u << s))) continue;
    // The offset is taken before the trap is appended, so it points at the trap's first byte. With
    // three slots filled, the traps lie 0, 4 and 8 bytes behind the table's end.
    PutW(v, tableAt + 2u * s, uint16_t(v.size()));
    v.insert(v.end(), {kTrapOpcode, kTrapMark, family, uint8_t(s)});
  }
  // Padding comes before the size is stored, so the size is even and counts the pad byte. Offsets
  // and size are 16-bit words, which limits an image to less than 64K.
  if (v.size() & 1) v.push_back(0);
  PutW(v, sizeAt, uint16_t(v.size()));
  return v;
}

FarPtr PlaceCarriedImage(int key, const std::vector<uint8_t>& image) {
  CarriedImage& c = g_carried[std::clamp(key, 0, 7)];
  // A new machine or another vector under the same key places the image afresh; otherwise the
  // earlier address is returned and changes made to the bytes in memory stay.
  if (c.machine != MachineSerial() || c.at.IsNil() || c.image != &image) {
    c.image = &image;
    c.machine = MachineSerial();
    c.at = AllocStatic(uint32_t(image.size()) + kCarriedSpare, 16);
    Mem().Write(c.at.Linear(), image.data(), image.size());
    Mem().Fill(c.at.Linear() + uint32_t(image.size()), 0, kCarriedSpare);
  }
  return c.at;
}

void ResetDriverStates() {
  // The carried images placed in this machine go back to their bytes at start, so that they
  // can be registered again (registration marks and links them).
  for (const CarriedImage& c : g_carried) {
    if (!c.image || c.machine != MachineSerial() || c.at.IsNil()) continue;
    Mem().Write(c.at.Linear(), c.image->data(), c.image->size());
    Mem().Fill(c.at.Linear() + uint32_t(c.image->size()), 0, kCarriedSpare);
  }
  g_entryTrap = DecodedTrap();
  for (SlotMemo& t : g_slotMemos) t = SlotMemo();
  for (uint8_t id : {kFamilyEgaVga16, kFamilyCga2, kFamilyHerc2})
    if (const DriverFamily* f = FindDriverFamily(id)) *f->state = DriverState();
}

}  // namespace pane
