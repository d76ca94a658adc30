#include "platform/devices/Xms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Devices.h"

namespace pane {
namespace {

constexpr uint32_t kKB = 1024;
// Handles are table slots as a real driver's are: words that mean nothing to the caller.
constexpr uint16_t kHandleBase = 0x0200;
constexpr uint16_t kHandleStep = 0x10;

void Succeed(Registers& r) {
  r.ax = 1;
  r.set_bl(0);
}
void Fail(Registers& r, uint8_t code) {
  r.ax = 0;
  r.set_bl(code);
}

// The gaps between the used ranges [start, start + size) of [0, total), in address order.
template <class Fn>
void ForEachGap(std::vector<std::pair<uint32_t, uint32_t>> used, uint32_t total, Fn fn) {
  std::sort(used.begin(), used.end());
  uint32_t at = 0;
  for (const auto& [start, size] : used) {
    if (start > at) fn(at, start - at);
    at = std::max(at, start + size);
  }
  if (total > at) fn(at, total - at);
}

}  // namespace

XmsDriver::XmsDriver(const MachineConfig& config)
    : totalKB_(std::min(config.xmsKB, kMaxKB)),
      memory_(static_cast<uint8_t*>(
                  std::calloc(std::max<std::size_t>(totalKB_ * std::size_t(kKB), 1), 1)),
              std::free),
      umbParas_(std::min<uint32_t>(config.umbKB * 64, memmap::kUmbEndSeg - memmap::kUmbSeg)) {
  if (!memory_) MachineFault("no host memory for the extended memory");
  entry_ = InstallRoutine(CodeArea::Dos, [this](Registers& r) { Call(r); });
  multiplex_ = InstallRoutine(CodeArea::Dos, [this](Registers& r) { Multiplex(r); });
  previous2F_ = GetIntVec(0x2F);
  SetIntVec(0x2F, multiplex_);
}

XmsDriver::~XmsDriver() {
  // Nothing may reach the driver once it is gone: the vector goes back, the routines go.
  if (GetIntVec(0x2F) == multiplex_) SetIntVec(0x2F, previous2F_);
  RemoveRoutine(multiplex_);
  RemoveRoutine(entry_);
}

void XmsDriver::Multiplex(Registers& r) {
  if (r.ax == 0x4300) {
    r.set_al(0x80);
  } else if (r.ax == 0x4310) {
    r.es = entry_.seg;
    r.bx = entry_.ofs;
  } else if (!previous2F_.IsNil()) {
    CallInterrupt(previous2F_, r);
  }
}

uint32_t XmsDriver::FreeKB() const {
  uint32_t used = 0;
  for (const auto& [h, b] : blocks_) used += b.sizeKB;
  return totalKB_ - used;
}

uint32_t XmsDriver::LargestFreeKB() const {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (const auto& [h, b] : blocks_) used.emplace_back(b.startKB, b.sizeKB);
  uint32_t best = 0;
  ForEachGap(used, totalKB_, [&](uint32_t, uint32_t n) { best = std::max(best, n); });
  return best;
}

bool XmsDriver::FindGap(uint32_t kb, uint32_t& start) const {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (const auto& [h, b] : blocks_) used.emplace_back(b.startKB, b.sizeKB);
  bool found = false;
  ForEachGap(used, totalKB_, [&](uint32_t at, uint32_t n) {
    if (!found && n >= kb) {
      start = at;
      found = true;
    }
  });
  if (!found && kb == 0) {  // an empty block needs no room
    start = 0;
    found = true;
  }
  return found;
}

uint32_t XmsDriver::LargestFreeUmb() const {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (const auto& [seg, n] : umbs_) used.emplace_back(seg - memmap::kUmbSeg, n);
  uint32_t best = 0;
  ForEachGap(used, umbParas_, [&](uint32_t, uint32_t n) { best = std::max(best, n); });
  return best;
}

bool XmsDriver::FindUmbGap(uint32_t paras, uint32_t& start) const {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (const auto& [seg, n] : umbs_) used.emplace_back(seg - memmap::kUmbSeg, n);
  bool found = false;
  ForEachGap(used, umbParas_, [&](uint32_t at, uint32_t n) {
    if (!found && n >= paras) {
      start = at;
      found = true;
    }
  });
  return found;
}

uint8_t* XmsDriver::BlockData(uint16_t handle, uint32_t& size) {
  auto it = blocks_.find(handle);
  if (it == blocks_.end()) {
    size = 0;
    return nullptr;
  }
  size = it->second.sizeKB * kKB;
  return memory_.get() + std::size_t(it->second.startKB) * kKB;
}

void XmsDriver::Call(Registers& r) {
  switch (r.ah()) {
    case 0x00:  // version: AX the XMS version, BX the driver's revision, DX 0: no HMA
      r.ax = kVersion;
      r.bx = 0x0100;
      r.dx = 0;
      break;
    case 0x01:  // request / release the HMA: there is none
    case 0x02:
      Fail(r, xmserr::kNoHma);
      break;
    case 0x03:  // A20 control: the line is always on in this machine
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      Succeed(r);
      break;
    case 0x08: {  // free memory: AX largest block, DX total, in KB
      const uint32_t total = FreeKB();
      r.ax = uint16_t(LargestFreeKB());
      r.dx = uint16_t(total);
      r.set_bl(total ? 0 : xmserr::kNoMemory);
      break;
    }
    case 0x09: {  // allocate DX KB; DX := handle
      const uint32_t kb = r.dx;
      uint32_t start = 0;
      if (blocks_.size() >= std::size_t(kHandles)) return Fail(r, xmserr::kNoHandles);
      if (!FindGap(kb, start)) return Fail(r, xmserr::kNoMemory);
      uint16_t handle = kHandleBase;
      while (blocks_.count(handle)) handle = uint16_t(handle + kHandleStep);
      blocks_[handle] = Block{start, kb, 0};
      Succeed(r);
      r.dx = handle;
      break;
    }
    case 0x0A: {  // free handle DX
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return Fail(r, xmserr::kBadHandle);
      if (it->second.locks) return Fail(r, xmserr::kLocked);
      blocks_.erase(it);
      Succeed(r);
      break;
    }
    case 0x0B:
      Move(r);
      break;
    case 0x0C: {  // lock DX: DX:BX its 32-bit address above the HMA
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return Fail(r, xmserr::kBadHandle);
      if (it->second.locks == 0xFF) return Fail(r, xmserr::kLockOverflow);
      ++it->second.locks;
      const uint32_t addr = 0x110000u + it->second.startKB * kKB;
      Succeed(r);
      r.dx = uint16_t(addr >> 16);
      r.bx = uint16_t(addr);
      break;
    }
    case 0x0D: {  // unlock DX
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return Fail(r, xmserr::kBadHandle);
      if (it->second.locks == 0) return Fail(r, xmserr::kNotLocked);
      --it->second.locks;
      Succeed(r);
      break;
    }
    case 0x0E: {  // handle information: BH lock count, BL free handles, DX size in KB
      auto it = blocks_.find(r.dx);
      if (it == blocks_.end()) return Fail(r, xmserr::kBadHandle);
      r.ax = 1;
      r.set_bh(it->second.locks);
      r.set_bl(uint8_t(kHandles - int(blocks_.size())));
      r.dx = uint16_t(it->second.sizeKB);
      break;
    }
    case 0x10: {  // upper memory block of DX paragraphs: BX segment, DX its size
      const uint32_t largest = LargestFreeUmb();
      uint32_t start = 0;
      if (largest == 0) {
        Fail(r, xmserr::kNoUmb);
        r.dx = 0;
        return;
      }
      if (r.dx == 0 || r.dx > largest || !FindUmbGap(r.dx, start)) {
        Fail(r, xmserr::kSmallerUmb);
        r.dx = uint16_t(largest);
        return;
      }
      const uint16_t seg = uint16_t(memmap::kUmbSeg + start);
      umbs_[seg] = r.dx;
      Succeed(r);
      r.bx = seg;
      break;
    }
    case 0x11: {  // release the upper memory block at segment DX
      auto it = umbs_.find(r.dx);
      if (it == umbs_.end()) return Fail(r, xmserr::kBadUmb);
      umbs_.erase(it);
      Succeed(r);
      break;
    }
    default:
      Fail(r, xmserr::kNotImplemented);
      break;
  }
}

// Function 0Bh: the move block at DS:SI is Length (dword), source handle (word), source
// offset (dword), destination handle (word), destination offset (dword). Every range is
// checked against its block or the address space before a byte moves.
void XmsDriver::Move(Registers& r) {
  const Memory& mem = Mem();
  const uint32_t at = FarPtr(r.ds, r.si).Linear();
  const uint32_t length = mem.ReadD(at);
  const uint16_t srcHandle = mem.ReadW(at + 4);
  const uint32_t srcOfs = mem.ReadD(at + 6);
  const uint16_t dstHandle = mem.ReadW(at + 10);
  const uint32_t dstOfs = mem.ReadD(at + 12);
  if (length & 1) return Fail(r, xmserr::kBadLength);

  // Resolves one side to a host pointer; 0 when it is good, else the error code.
  auto resolve = [&](uint16_t handle, uint32_t ofs, bool source, uint8_t*& p) -> uint8_t {
    if (handle == 0) {
      const uint32_t linear = FarPtr::Unpack(ofs).Linear();
      if (uint64_t(linear) + length > memmap::kSize)
        return source ? xmserr::kBadSourceOffset : xmserr::kBadDestOffset;
      p = Mem().Data() + linear;
      return 0;
    }
    uint32_t size = 0;
    uint8_t* base = BlockData(handle, size);
    if (!base) return source ? xmserr::kBadSourceHandle : xmserr::kBadDestHandle;
    if (ofs > size) return source ? xmserr::kBadSourceOffset : xmserr::kBadDestOffset;
    if (uint64_t(ofs) + length > size) return xmserr::kBadLength;
    p = base + ofs;
    return 0;
  };
  uint8_t* src = nullptr;
  uint8_t* dst = nullptr;
  if (const uint8_t e = resolve(srcHandle, srcOfs, true, src)) return Fail(r, e);
  if (const uint8_t e = resolve(dstHandle, dstOfs, false, dst)) return Fail(r, e);
  if (length) std::memmove(dst, src, length);
  // A move into conventional memory may reach the video window: the screen's change count
  // must see it as it sees any other write there.
  if (dstHandle == 0) Mem().NoteWrite(FarPtr::Unpack(dstOfs).Linear(), length);
  Succeed(r);
}

void InstallXms(Machine& m) {
  if (m.config().xmsKB == 0) return;  // no driver at all
  m.Add(std::make_unique<XmsDriver>(m.config()));
}

}  // namespace pane
