// Helpers of the DOS tests: a machine whose tests call interrupt 21h with strings and buffers
// placed in its memory, and a look at the host directory behind a drive.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/core/Cpu.h"
#include "platform/dos/Dos.h"
#include "platform/dos/DosKernel.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane::testing {

class DosTest : public MachineTest {
 protected:
  // A string or buffer in machine memory (the standard heap), as a DOS program passes it.
  FarPtr Str(std::string_view s) {
    uint8_t* p = static_cast<uint8_t*>(GetMem(uint32_t(s.size() + 1)));
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return FarOf(p);
  }
  FarPtr Buffer(uint32_t size) { return FarOf(GetMem(size)); }

  static Registers Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, FarPtr dsdx = NilPtr) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = dsdx.seg;
    r.dx = dsdx.ofs;
    Intr(0x21, r);
    return r;
  }
  // The error code of a call: 0 when carry is clear, else AX.
  static uint16_t Err(const Registers& r) { return r.carry() ? r.ax : 0; }

  // Path calls: create, open, delete, ...; the error code, the handle in `handle`.
  uint16_t Create(std::string_view path, uint16_t& handle, uint16_t attr = 0,
                  bool create_new = false) {
    const Registers r = Dos(create_new ? 0x5B00 : 0x3C00, 0, attr, Str(path));
    handle = r.ax;
    return Err(r);
  }
  uint16_t Open(std::string_view path, uint8_t mode, uint16_t& handle) {
    const Registers r = Dos(uint16_t(0x3D00 | mode), 0, 0, Str(path));
    handle = r.ax;
    return Err(r);
  }
  uint16_t PathCall(uint16_t ax, std::string_view path) { return Err(Dos(ax, 0, 0, Str(path))); }
  uint16_t CloseH(uint16_t h) { return Err(Dos(0x3E00, h)); }
  // Rename (56h): DS:DX the old name, ES:DI the new one; the error code.
  uint16_t RenameCall(std::string_view from, std::string_view to) {
    Registers r;
    r.ax = 0x5600;
    const FarPtr f = Str(from), t = Str(to);
    r.ds = f.seg;
    r.dx = f.ofs;
    r.es = t.seg;
    r.di = t.ofs;
    Intr(0x21, r);
    return Err(r);
  }
  // Writes the bytes; the count DOS reports (or the error code with carry).
  Registers WriteBytes(uint16_t h, std::string_view bytes) {
    const FarPtr b = Str(bytes);
    return Dos(0x4000, h, uint16_t(bytes.size()), b);
  }
  std::string ReadBytes(uint16_t h, uint16_t n) {
    const FarPtr b = Buffer(n + 1u);
    const Registers r = Dos(0x3F00, h, n, b);
    if (r.carry()) return "<error " + std::to_string(r.ax) + ">";
    return std::string(reinterpret_cast<const char*>(HostPtr(b)), r.ax);
  }
  // Seek: the new position, or -1 on error.
  int64_t SeekTo(uint16_t h, uint8_t origin, int32_t offset) {
    Registers r;
    r.ax = uint16_t(0x4200 | origin);
    r.bx = h;
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(offset);
    Intr(0x21, r);
    if (r.carry()) return -1;
    return int64_t((uint32_t(r.dx) << 16) | r.ax);
  }

  // The host side of drive C:.
  std::string Host(std::string_view rel = {}) {
    std::string p = DriveHostDir('C');
    if (!rel.empty()) p += "/" + std::string(rel);
    return p;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Spit(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  static bool HostExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  }
};

}  // namespace pane::testing
