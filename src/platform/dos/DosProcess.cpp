// The machine's DOS, the program and its vectors: the PSP it runs in, the interrupt vectors
// it gets and sets through DOS, the Ctrl+C check flag, and the installing of the kernel with
// its handlers of 20h (end), 21h, 23h (Ctrl+C), 24h (critical error), 28h (idle) and 29h
// (fast console output).
#include <algorithm>
#include <memory>

#include "platform/core/Devices.h"
#include "platform/core/Memory.h"
#include "platform/core/Runtime.h"
#include "platform/dos/DosKernelImpl.h"

namespace pane {

using namespace doskernel;

void DosKernel::SetupPsp(const MachineConfig& c) {
  const uint16_t psp = memmap::kPspSeg;
  Mem().Fill(uint32_t(psp) << 4, 0, 0x100);
  PokeB(psp, 0x00, 0xCD);  // int 20h
  PokeB(psp, 0x01, 0x20);
  const uint32_t kb = std::clamp<uint32_t>(c.conventionalKB, 64, 640);
  PokeW(psp, 0x02, uint16_t(kb * 64));  // first segment beyond the program's memory
  PokeW(psp, 0x16, psp);                // parent: itself, as the first shell
  PokeW(psp, 0x2C, memmap::kEnvSeg);
  PokeW(psp, 0x32, kHandles);
  PokeD(psp, 0x34, FarPtr(psp, 0x18).Packed());
  PokeB(psp, 0x50, 0xCD);  // int 21h; retf
  PokeB(psp, 0x51, 0x21);
  PokeB(psp, 0x52, 0xCB);
  for (uint16_t fcb : {uint16_t(0x5C), uint16_t(0x6C)})
    Mem().Fill(FarPtr(psp, uint16_t(fcb + 1)).Linear(), ' ', 11);
  PokeB(psp, 0x81, 0x0D);  // empty command tail
}

void DosKernel::SetVector(Registers& r) {
  SetIntVec(r.al(), FarPtr(r.ds, r.dx));
}

void DosKernel::GetVector(Registers& r) {
  const FarPtr v = GetIntVec(r.al());
  r.es = v.seg;
  r.bx = v.ofs;
}

// The Ctrl+C check flag (AL 0 get, 1 set) and the boot drive (AL 5).
void DosKernel::BreakFlag(Registers& r) {
  if (r.al() == 0)
    r.set_dl(breakCheck_ ? 1 : 0);
  else if (r.al() == 1)
    breakCheck_ = r.dl() & 1;
  else if (r.al() == 5)
    r.set_dl(uint8_t(drives_.current() + 1));
  else
    r.set_al(0xFF);
}

void InstallDos(Machine& m) {
  ResetDosHelpers();
  DosKernel* k = &m.Add(std::make_unique<DosKernel>(m));
  SetIntVec(0x21, InstallRoutine(CodeArea::Dos, [k](Registers& r) { k->Int21(r); }));
  SetIntVec(0x20, InstallRoutine(CodeArea::Dos, [](Registers&) { Halt(0); }));
  // Ctrl+C that no program handler takes ends the program.
  SetIntVec(0x23, InstallRoutine(CodeArea::Dos, [](Registers&) { Halt(kCtrlCExitCode); }));
  // Critical errors fail the call that met them.
  SetIntVec(0x24, InstallRoutine(CodeArea::Dos, [](Registers& r) { r.set_al(3); }));
  // Fast console output.
  SetIntVec(0x29, InstallRoutine(CodeArea::Dos, [](Registers& r) {
              const char c = char(r.al());
              ConsoleOut(&c, 1);
            }));
  SetIntVec(0x28, IretAddress());  // DOS idle
}

}  // namespace pane
