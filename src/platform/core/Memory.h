// The real-mode address space of the machine: 1 MiB (plus the 64 KB a segment can reach
// beyond it) in one host byte array, far pointers (segment:offset), linear addresses and
// conversion to and from host pointers, and the fixed layout of the machine's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pane {

// A real-mode far pointer. Its linear value is seg * 16 + ofs (20 bits plus the wrap area).
struct FarPtr {
  uint16_t ofs = 0;
  uint16_t seg = 0;

  constexpr FarPtr() = default;
  constexpr FarPtr(uint16_t s, uint16_t o) : ofs(o), seg(s) {}

  constexpr uint32_t Linear() const { return (uint32_t(seg) << 4) + ofs; }
  constexpr bool IsNil() const { return seg == 0 && ofs == 0; }
  // The normalized pointer of a linear value: offset below 16.
  static constexpr FarPtr FromLinear(uint32_t linear) {
    return FarPtr(uint16_t(linear >> 4), uint16_t(linear & 15));
  }
  constexpr FarPtr Normalized() const { return FromLinear(Linear()); }
  // As stored in memory: offset word first, then segment word.
  constexpr uint32_t Packed() const { return (uint32_t(seg) << 16) | ofs; }
  static constexpr FarPtr Unpack(uint32_t v) { return FarPtr(uint16_t(v >> 16), uint16_t(v)); }

  friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.seg == b.seg && a.ofs == b.ofs; }
};

constexpr FarPtr NilPtr{};

// The layout of the address space.
namespace memmap {
constexpr uint32_t kSize = 0x110000;           // 1 MiB and the area FFFF:0010..FFFF:FFFF reaches
constexpr uint32_t kIvt = 0x00000;             // interrupt vector table, 256 far pointers
constexpr uint16_t kBiosDataSeg = 0x0040;      // BIOS data area
constexpr uint32_t kDosData = 0x00500;         // DOS kernel data
constexpr uint16_t kDosCodeSeg = 0x0070;       // DOS and device driver routines (0700h..0BFFh)
constexpr uint32_t kDosCodeEnd = 0x00C00;
constexpr uint16_t kEnvSeg = 0x00C0;           // the program's environment block (0C00h..0FFFh)
constexpr uint32_t kEnvEnd = 0x01000;
constexpr uint16_t kPspSeg = 0x0100;           // program segment prefix
constexpr uint16_t kProgramSeg = 0x0110;       // the program's code and static data
constexpr uint16_t kHeapSeg = 0x1100;          // the standard heap starts here
constexpr uint16_t kVideoGraphicsSeg = 0xA000;  // EGA/VGA graphics frame buffer window
constexpr uint16_t kVideoMonoSeg = 0xB000;     // MDA / Hercules
constexpr uint16_t kVideoColorSeg = 0xB800;    // CGA / colour text
constexpr uint16_t kVideoBiosSeg = 0xC000;
constexpr uint32_t kVideoWindow = 0xA0000;     // the video memory window, A000h..BFFFh
constexpr uint32_t kVideoWindowBytes = 0x20000;
constexpr uint16_t kUmbSeg = 0xC800;           // upper memory blocks come from C800h..DFFFh
constexpr uint16_t kUmbEndSeg = 0xE000;
constexpr uint16_t kEmsFrameSeg = 0xE000;      // the EMS page frame, four 16 KB pages
constexpr uint16_t kBiosSeg = 0xF000;          // system BIOS
constexpr uint16_t kBiosIretOfs = 0xFF53;      // the BIOS's bare IRET
}  // namespace memmap

constexpr uint8_t kIretOpcode = 0xCF;

class Memory {
 public:
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  uint8_t* Data() { return bytes_; }
  const uint8_t* Data() const { return bytes_; }

  // Checked access: an address beyond the array is a fault of the caller and is refused
  // (reads give 0, writes are dropped), so no access can leave the host buffer.
  uint8_t ReadB(uint32_t linear) const { return linear < memmap::kSize ? bytes_[linear] : 0; }
  void WriteB(uint32_t linear, uint8_t v) {
    if (linear < memmap::kSize) bytes_[linear] = v;
    NoteWrite(linear);
  }
  // A word or double word wholly inside the array is read with one bounds check, and stored
  // with one bounds check and one test of the video window; one that reaches past the end
  // goes byte by byte.
  uint16_t ReadW(uint32_t linear) const {
    if (linear <= memmap::kSize - 2) [[likely]] {
      const uint8_t* p = bytes_ + linear;
      return uint16_t(p[0] | p[1] << 8);
    }
    return uint16_t(ReadB(linear) | (ReadB(linear + 1) << 8));
  }
  void WriteW(uint32_t linear, uint16_t v) {
    if (linear <= memmap::kSize - 2) [[likely]] {
      uint8_t* p = bytes_ + linear;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      NoteSmallWrite<2>(linear);
      return;
    }
    WriteB(linear, uint8_t(v));
    WriteB(linear + 1, uint8_t(v >> 8));
  }
  uint32_t ReadD(uint32_t linear) const {
    if (linear <= memmap::kSize - 4) [[likely]] {
      const uint8_t* p = bytes_ + linear;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return ReadW(linear) | (uint32_t(ReadW(linear + 2)) << 16);
  }
  void WriteD(uint32_t linear, uint32_t v) {
    if (linear <= memmap::kSize - 4) [[likely]] {
      uint8_t* p = bytes_ + linear;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      p[3] = uint8_t(v >> 24);
      NoteSmallWrite<4>(linear);
      return;
    }
    WriteW(linear, uint16_t(v));
    WriteW(linear + 2, uint16_t(v >> 16));
  }
  // Block copies, cut at the end of the address space.
  void Read(uint32_t linear, void* dst, std::size_t n) const;
  void Write(uint32_t linear, const void* src, std::size_t n);
  void Fill(uint32_t linear, uint8_t v, std::size_t n);
  // How many bytes from linear up to the end of the address space (0 beyond it).
  static std::size_t Room(uint32_t linear) {
    return linear < memmap::kSize ? memmap::kSize - linear : 0;
  }

  // A count that moves with every write into the video memory window (A0000h..BFFFFh) made
  // through this class, and every host pointer handed out into it (HostPtr), so the video
  // device knows when the text and two-colour frame buffers may have changed.
  uint64_t VideoWindowWrites() const { return videoWrites_; }
  void NoteWrite(uint32_t linear) {
    if (linear - memmap::kVideoWindow < memmap::kVideoWindowBytes) ++videoWrites_;
  }
  void NoteWrite(uint32_t linear, std::size_t n) {
    if (n && linear < memmap::kVideoWindow + memmap::kVideoWindowBytes &&
        linear + n > memmap::kVideoWindow)
      ++videoWrites_;
  }

 private:
  // The N bytes from linear (inside the array) reach into the window: one subtraction and
  // one comparison, as for a single byte.
  template <uint32_t N>
  void NoteSmallWrite(uint32_t linear) {
    if (linear - (memmap::kVideoWindow - (N - 1)) < memmap::kVideoWindowBytes + (N - 1))
      ++videoWrites_;
  }


  uint8_t* bytes_;
  uint64_t videoWrites_ = 0;
};

namespace detail {
extern Memory* g_memory;       // the memory of the machine that exists, else nullptr
[[noreturn]] void NoMachine();  // reports the use of a machine where none exists and aborts
}  // namespace detail

// The current machine's memory (the one machine of this process).
inline Memory& Mem() {
  if (!detail::g_memory) [[unlikely]]
    detail::NoMachine();
  return *detail::g_memory;
}

// Byte, word and double word access by segment and offset, as a DOS program does.
inline uint8_t PeekB(uint16_t seg, uint16_t ofs) { return Mem().ReadB(FarPtr(seg, ofs).Linear()); }
inline uint16_t PeekW(uint16_t seg, uint16_t ofs) { return Mem().ReadW(FarPtr(seg, ofs).Linear()); }
inline uint32_t PeekD(uint16_t seg, uint16_t ofs) { return Mem().ReadD(FarPtr(seg, ofs).Linear()); }
inline void PokeB(uint16_t seg, uint16_t ofs, uint8_t v) { Mem().WriteB(FarPtr(seg, ofs).Linear(), v); }
inline void PokeW(uint16_t seg, uint16_t ofs, uint16_t v) { Mem().WriteW(FarPtr(seg, ofs).Linear(), v); }
inline void PokeD(uint16_t seg, uint16_t ofs, uint32_t v) { Mem().WriteD(FarPtr(seg, ofs).Linear(), v); }

// Host pointer of a far pointer or linear address inside the address space, nullptr outside it.
inline uint8_t* HostPtr(uint32_t linear) {
  if (linear >= memmap::kSize) return nullptr;
  Memory& m = Mem();
  m.NoteWrite(linear);  // the caller may write through it
  return m.Data() + linear;
}
inline uint8_t* HostPtr(FarPtr p) { return HostPtr(p.Linear()); }
// The normalized far pointer of a host pointer into the address space; NilPtr for nullptr.
// A host pointer outside the address space is a programming error and aborts the machine.
FarPtr FarOf(const void* host);
// True when host points into the address space.
inline bool InAddressSpace(const void* host) {
  const auto* p = static_cast<const uint8_t*>(host);
  const uint8_t* base = Mem().Data();
  return p >= base && p < base + memmap::kSize;
}
// Linear address of a host pointer into the address space.
uint32_t LinearOf(const void* host);

}  // namespace pane
