// DOS (interrupt 21h): for now only the services the runtime needs to start (vectors, the
// console, time of day); files, drives and the environment come with the full DOS.
#include <ctime>

#include "platform/Cpu.h"
#include "platform/Devices.h"
#include "platform/Machine.h"
#include "platform/Runtime.h"

namespace pane {
namespace {

void Int21(Registers& r) {
  switch (r.ah()) {
    case 0x25: SetIntVec(r.al(), FarPtr(r.ds, r.dx)); break;
    case 0x35: {
      const FarPtr v = GetIntVec(r.al());
      r.es = v.seg;
      r.bx = v.ofs;
      break;
    }
    case 0x40: {
      if (r.bx == 1 || r.bx == 2) {
        const uint8_t* p = HostPtr(FarPtr(r.ds, r.dx));
        const std::size_t n = std::min<std::size_t>(r.cx, Memory::Room(FarPtr(r.ds, r.dx).Linear()));
        TheMachine().ConsoleWrite(reinterpret_cast<const char*>(p), n);
        r.ax = uint16_t(n);
        r.set_carry(false);
      } else {
        r.ax = 6;  // invalid handle
        r.set_carry(true);
      }
      break;
    }
    default: r.set_carry(true); r.ax = 1; break;
  }
}

}  // namespace

void InstallDos(Machine&) { SetIntVec(0x21, InstallRoutine(CodeArea::Dos, Int21)); }

}  // namespace pane
