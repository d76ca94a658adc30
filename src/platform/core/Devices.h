// The devices a machine is built from, installed in this order when it is made. Each
// install function lives with its device.
#pragma once

namespace pane {

class Machine;

void InstallCpu(Machine& m);       // processor state, interrupt controller (Cpu.cpp)
void InstallBios(Machine& m);      // BIOS data area, timer 08h, keyboard 09h and 16h (Bios.cpp)
void InstallKeyboard(Machine& m);  // keyboard controller, ports 60h/61h, speaker (Keyboard.cpp)
void InstallVideo(Machine& m);     // display adapters, video BIOS 10h (Video.cpp)
void InstallDos(Machine& m);       // DOS 21h, drives, files, environment, 23h/24h (DosProcess.cpp)
void InstallMouse(Machine& m);     // mouse and its driver, 33h (MouseDriver.cpp)
void InstallXms(Machine& m);       // XMS driver, 2Fh, upper memory blocks (Xms.cpp)
void InstallEms(Machine& m);       // EMS driver, 67h, page frame (Ems.cpp)

}  // namespace pane
