#include "platform/devices/Ems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core/Devices.h"
#include "platform/core/HostCopy.h"

namespace pane {
namespace {

constexpr char kDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr uint32_t kHeaderBytes = 18;  // next, attribute, strategy, interrupt, name

void Status(Registers& r, uint8_t s) {
  r.set_ah(s);
}

}  // namespace

EmsDriver::EmsDriver(const MachineConfig& config)
    : pageCount_(std::min(config.emsKB / 16, kMaxPages)),
      memory_(static_cast<uint8_t*>(
                  std::calloc(std::max<std::size_t>(pageCount_ * std::size_t(kPageBytes), 1), 1)),
              std::free) {
  if (!memory_) MachineFault("no host memory for the expanded memory");
  for (uint32_t p = pageCount_; p-- > 0;) freePages_.push_back(uint16_t(p));  // lowest last
  handles_[0].open = true;  // the system's handle, with no pages

  // The driver's code segment starts with its device header, so the 67h vector must name a
  // segment whose offset 0Ah holds the device name: the header takes a paragraph of its own
  // and the entry point follows it.
  header_ = ReserveCodeBytes(CodeArea::Dos, kHeaderBytes).Linear();
  routine_ = InstallRoutine(CodeArea::Dos, [this](Registers& r) { Call(r); });
  const uint32_t entryOfs = routine_.Linear() - header_;
  Memory& mem = Mem();
  mem.WriteD(header_, 0xFFFFFFFFu);  // last device of the chain
  mem.WriteW(header_ + 4, 0xC000);   // character device, IOCTL
  mem.WriteW(header_ + 6, uint16_t(entryOfs));
  mem.WriteW(header_ + 8, uint16_t(entryOfs));
  mem.Write(header_ + 10, kDeviceName, sizeof kDeviceName);
  vector_ = FarPtr(uint16_t(header_ >> 4), uint16_t(entryOfs));
  previous67_ = GetIntVec(0x67);
  SetIntVec(0x67, vector_);
}

EmsDriver::~EmsDriver() {
  // Nothing may reach the driver once it is gone, nor find its name.
  if (GetIntVec(0x67) == vector_) SetIntVec(0x67, previous67_);
  RemoveRoutine(routine_);
  Mem().Fill(header_, 0, kHeaderBytes);
}

int EmsDriver::HandlesInUse() const {
  return int(
      std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

uint8_t* EmsDriver::Storage(uint16_t handle, uint16_t logical) const {
  return memory_.get() + std::size_t(handles_[handle].pages[logical]) * kPageBytes;
}

uint8_t* EmsDriver::FramePage(int physical) const {
  return Mem().Data() + (uint32_t(memmap::kEmsFrameSeg) << 4) + uint32_t(physical) * kPageBytes;
}

// The frame's bytes go back to the logical page mapped into the physical page.
void EmsDriver::WriteBack(int physical) {
  const Mapping& m = frame_[physical];
  if (m.handle == kUnmapped) return;
  CopyBytes(Storage(m.handle, m.logical), FramePage(physical), kPageBytes);
}

bool EmsDriver::MappedOnlyAt(int physical, uint16_t handle, uint16_t logical) const {
  for (int p = 0; p < kPhysicalPages; ++p)
    if ((frame_[p].handle == handle && frame_[p].logical == logical) != (p == physical))
      return false;
  return true;
}

bool EmsDriver::ReadPage(uint16_t handle, uint16_t logical, uint8_t* out) const {
  if (handle >= kHandles || !handles_[handle].open || logical >= handles_[handle].pages.size())
    return false;
  for (int p = 0; p < kPhysicalPages; ++p)
    if (frame_[p].handle == handle && frame_[p].logical == logical) {
      CopyBytes(out, FramePage(p), kPageBytes);
      return true;
    }
  CopyBytes(out, Storage(handle, logical), kPageBytes);
  return true;
}

void EmsDriver::Call(Registers& r) {
  switch (r.ah()) {
    case 0x40:
      Status(r, 0);
      break;    // status
    case 0x41:  // page frame segment
      r.bx = memmap::kEmsFrameSeg;
      Status(r, 0);
      break;
    case 0x42:  // BX free pages, DX total pages
      r.bx = FreePages();
      r.dx = TotalPages();
      Status(r, 0);
      break;
    case 0x43: {  // BX pages under a new handle: DX
      const uint16_t n = r.bx;
      if (n == 0) return Status(r, emserr::kZeroPages);
      if (n > pageCount_) return Status(r, emserr::kTooManyPages);
      if (n > freePages_.size()) return Status(r, emserr::kNotEnoughPages);
      int h = 1;
      while (h < kHandles && handles_[h].open) ++h;
      if (h == kHandles) return Status(r, emserr::kNoHandles);
      Handle& handle = handles_[h];
      handle.open = true;
      handle.pages.clear();
      for (uint16_t i = 0; i < n; ++i) {
        handle.pages.push_back(freePages_.back());
        freePages_.pop_back();
      }
      r.dx = uint16_t(h);
      Status(r, 0);
      break;
    }
    case 0x44:
      Map(r);
      break;
    case 0x45:
      Deallocate(r);
      break;
    case 0x46:  // version 4.0
      r.set_al(0x40);
      Status(r, 0);
      break;
    case 0x4B:  // open handles
      r.bx = uint16_t(HandlesInUse());
      Status(r, 0);
      break;
    case 0x4C:  // pages of handle DX: BX
      if (r.dx >= kHandles || !handles_[r.dx].open) return Status(r, emserr::kBadHandle);
      r.bx = uint16_t(handles_[r.dx].pages.size());
      Status(r, 0);
      break;
    default:
      Status(r, emserr::kBadFunction);
      break;
  }
}

// Function 44h: AL physical page, BX logical page (FFFFh unmaps), DX handle.
void EmsDriver::Map(Registers& r) {
  const uint16_t h = r.dx;
  const uint16_t logical = r.bx;
  const int physical = r.al();
  if (h >= kHandles || !handles_[h].open) return Status(r, emserr::kBadHandle);
  if (physical >= kPhysicalPages) return Status(r, emserr::kBadPhysicalPage);
  if (logical != kUnmapped && logical >= handles_[h].pages.size())
    return Status(r, emserr::kBadLogicalPage);
  // The page already there, and nowhere else in the frame, is the page asked for: the frame
  // holds its latest bytes, so nothing moves. Programs map the page they are about to touch
  // before every access, most often the one they touched last.
  if (logical != kUnmapped && MappedOnlyAt(physical, h, logical)) return Status(r, 0);
  WriteBack(physical);
  frame_[physical] = Mapping{};
  if (logical != kUnmapped) {
    // Where the page is also mapped elsewhere, the bytes there are its latest.
    for (int p = 0; p < kPhysicalPages; ++p)
      if (frame_[p].handle == h && frame_[p].logical == logical) WriteBack(p);
    CopyBytes(FramePage(physical), Storage(h, logical), kPageBytes);
    frame_[physical] = Mapping{h, logical};
  }
  Status(r, 0);
}

// Function 45h: gives back handle DX and its pages; physical pages it held become unmapped.
void EmsDriver::Deallocate(Registers& r) {
  const uint16_t h = r.dx;
  if (h >= kHandles || !handles_[h].open) return Status(r, emserr::kBadHandle);
  if (h == 0) return Status(r, 0);  // the system handle stays, with no pages
  for (Mapping& m : frame_)
    if (m.handle == h) m = Mapping{};
  Handle& handle = handles_[h];
  for (auto it = handle.pages.rbegin(); it != handle.pages.rend(); ++it) freePages_.push_back(*it);
  handle.pages.clear();
  handle.open = false;
  Status(r, 0);
}

void InstallEms(Machine& m) {
  if (m.config().emsKB < 16) return;  // not even one page: no driver
  m.Add(std::make_unique<EmsDriver>(m.config()));
}

}  // namespace pane
