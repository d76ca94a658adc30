/*
 * Reaches the expanded memory driver through interrupt 67h. Each wrapper puts its function number
 * in AH, passes the registers to CallEms and returns its status, and results are stored only when
 * that status is 0. CallEms asks EmmInstalled first, which looks for the driver once and keeps the
 * answer in g_check until VMEMSInit clears it.
 */
#include "vmem/VMEMS.h"

#include <cstring>

#include "platform/core/Cpu.h"
#include "vmem/vmerror.h"

namespace pane {
namespace {

enum class Check { NotYet, Present, Absent };
Check g_check = Check::NotYet;

// Interrupt 67h with r; 0 when AH is 0, else 9000 + AH; 9000 at once without a driver.
uint16_t CallEms(Registers& r) {
  if (!EmmInstalled()) return VMM_EMS;
  Intr(0x67, r);
  // A driver error of 80h in AH becomes 9000 + 128 = 9128, so it cannot be confused with the plain
  // 9000 for no driver.
  return r.ah() == 0 ? 0 : uint16_t(VMM_EMS + r.ah());
}

}  // namespace

bool EmmInstalled() {
  if (g_check == Check::NotYet) {
    Registers r;
    r.ax = 0x3567;  // DOS: get the 67h vector into ES:BX
    Intr(0x21, r);
    char name[8];
    // The name is read at offset 10 of the handler's segment, where a DOS device driver's header
    // holds it.
    Mem().Read(FarPtr(r.es, 0x000A).Linear(), name, sizeof name);
    const bool found = !(r.es == 0 && r.bx == 0) && std::memcmp(name, "EMMXXXX0", 8) == 0;
    g_check = found ? Check::Present : Check::Absent;
  }
  return g_check == Check::Present;
}

uint16_t GetPageFrameBaseAddress(uint16_t& segment) {
  Registers r;
  r.set_ah(0x41);
  const uint16_t status = CallEms(r);
  if (status == 0) segment = r.bx;
  return status;
}

uint16_t EMSPagesAvailable(uint16_t& total, uint16_t& free) {
  Registers r;
  r.set_ah(0x42);
  const uint16_t status = CallEms(r);
  if (status == 0) {
    total = r.dx;
    free = r.bx;
  }
  return status;
}

uint16_t AllocateExpandedMemoryPages(uint16_t pages, uint16_t& handle) {
  Registers r;
  r.set_ah(0x43);
  r.bx = pages;
  const uint16_t status = CallEms(r);
  if (status == 0) handle = r.dx;
  return status;
}

uint16_t MapExpandedMemoryPages(uint16_t handle, uint16_t logical, uint8_t physical) {
  Registers r;
  r.set_ah(0x44);
  r.set_al(physical);
  r.bx = logical;
  r.dx = handle;
  return CallEms(r);
}

uint16_t DeallocateExpandedMemoryPages(uint16_t handle) {
  Registers r;
  r.set_ah(0x45);
  r.dx = handle;
  return CallEms(r);
}

uint16_t GetEMSVersionNumber(PString<3>& s) {
  Registers r;
  r.set_ah(0x46);
  const uint16_t status = CallEms(r);
  if (status == 0) {
    // AL holds one digit in each half, so 40h becomes 4.0.
    const char text[3] = {char('0' + (r.al() >> 4)), '.', char('0' + (r.al() & 0x0F))};
    s = std::string_view(text, 3);
  }
  return status;
}

uint16_t GetHandleCountUsed(uint16_t& n) {
  Registers r;
  r.set_ah(0x4B);
  const uint16_t status = CallEms(r);
  if (status == 0) n = r.bx;
  return status;
}

// Makes the next call look for the driver again.
void VMEMSInit() {
  g_check = Check::NotYet;
}

}  // namespace pane
