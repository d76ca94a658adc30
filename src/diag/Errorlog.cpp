#include "diag/Errorlog.h"

#include <algorithm>

#include "platform/core/Runtime.h"

namespace pane {

LogLine LoggedMsg[kLogLines + 1];
uint16_t LogCount = 0;
abortproc abortpgmproc = DefaultAbortPgm;

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

String HexByte(uint8_t b) {
  const char s[2] = {kHexDigits[b >> 4], kHexDigits[b & 15]};
  return String(std::string_view(s, 2));
}

String Hex(uint16_t w) {
  return String(HexByte(uint8_t(w >> 8)).str() + HexByte(uint8_t(w)).str());
}

String intstr(int16_t i) { return String(std::to_string(int(i))); }

void clearLog() { LogCount = 0; }

void LogMessage(std::string_view msg) {
  if (LogCount >= kLogLines) return;  // a full log drops further lines
  ++LogCount;
  LoggedMsg[LogCount] = msg;  // cut to 80 characters
}

void AbortError(std::string_view msg, uint16_t code) {
  clearLog();
  LogMessage(std::string("Program aborted. ") + std::string(msg));
  LogMessage("  Return Error code [" + Hex(code).str() + "-" + intstr(int16_t(code)).str() + "]");
  Halt(code);
}

void AbortExit(std::string_view msg) {
  LogMessage(msg);
  Halt(0);
}

void ShowLoggedMsg() {
  // LogCount is a public variable: a count above the log's size must not read past it.
  const uint16_t lines = std::min<uint16_t>(LogCount, kLogLines);
  for (uint16_t i = 1; i <= lines; ++i) WriteLn(LoggedMsg[i].view());
  clearLog();
}

void abortpgm(uint16_t code) {
  abortpgmproc(code);
  // A handler of the program's own that returns: the program still ends here.
  DefaultAbortPgm(code);
}

void DefaultAbortPgm(uint16_t code) { AbortError("Program halted.", code); }

void ErrorlogInit() {
  abortpgmproc = DefaultAbortPgm;
  for (LogLine& line : LoggedMsg) line = LogLine();
  clearLog();
}

}  // namespace pane
