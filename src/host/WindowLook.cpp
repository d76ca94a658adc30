/*
 * Builds the window titles from one another, adapter label into running title into ended title,
 * and computes the first window scale by integer arithmetic alone; nothing here keeps state.
 */
#include "host/WindowLook.h"

namespace pane {

namespace {
const char* Label(AdapterKind k) {
  switch (k) {
    case AdapterKind::MDA: return "MDA";
    case AdapterKind::CGA: return "CGA";
    case AdapterKind::EGA: return "EGA";
    case AdapterKind::MCGA: return "MCGA";
    case AdapterKind::VGA: return "VGA";
    case AdapterKind::Hercules: return "Hercules";
    case AdapterKind::HerculesPlus: return "Hercules Plus";
    case AdapterKind::InColor: return "Hercules InColor";
    // Leaves the switch to share the fallback below with any value not listed.
    case AdapterKind::None: break;
  }
  return "no adapter";
}
}  // namespace

std::string AdapterLabel(AdapterKind first, AdapterKind second) {
  std::string s = Label(first);
  // None as the second adapter adds nothing, while None as the first still reads "no adapter".
  if (second != AdapterKind::None) s += std::string(" and ") + Label(second);
  return s;
}

std::string RunningTitle(const std::string& program, const MachineConfig& config) {
  return program + " - " + AdapterLabel(config.adapter, config.secondAdapter);
}

std::string EndedTitle(const std::string& program, const MachineConfig& config, int status) {
  return RunningTitle(program, config) + " - ended with status " + std::to_string(status) +
         " (a key or a click closes the window)";
}

int FirstWindowScale(int displayW, int displayH, int screenW, int screenH) {
  int scale = 1;
  // Two zero sizes would satisfy the loop test for ever.
  if (displayW <= 0 || displayH <= 0) return scale;
  // Compared as 4 * size <= 3 * screen, so no fraction is lost.
  while (4LL * displayW * (scale + 1) <= 3LL * screenW && 4LL * displayH * (scale + 1) <= 3LL * screenH)
    ++scale;
  // For 640x480 on 2560x1440, scale 2 fits (3840 <= 4320 in height) and 3 does not (5760), so 2.
  return scale;
}

}  // namespace pane
