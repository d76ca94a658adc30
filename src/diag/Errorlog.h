// The error log: the system's last-resort reporting. A fatal condition stores its text in a
// small log (at most 10 lines of at most 80 characters) and ends the program; the toolkit's
// exit procedure prints the log on the text screen once graphics mode has been left.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/PString.h"

namespace pane {

constexpr int kLogLines = 10;
constexpr int kLogLineLength = 80;

using LogLine = PString<kLogLineLength>;
extern LogLine LoggedMsg[kLogLines + 1];  // lines 1..10, oldest first; [0] unused
extern uint16_t LogCount;

// The handler abortpgm calls with the abort code; not expected to return.
using abortproc = void (*)(uint16_t code);
extern abortproc abortpgmproc;

String HexByte(uint8_t b);  // two hex digits, high nibble first
String Hex(uint16_t w);     // four hex digits
String intstr(int16_t i);   // signed decimal

void clearLog();
void LogMessage(std::string_view msg);
// Clears the log, logs "Program aborted. " + msg and the code line, ends with exit code code.
[[noreturn]] void AbortError(std::string_view msg, uint16_t code);
// Logs msg and ends the program with exit code 0.
[[noreturn]] void AbortExit(std::string_view msg);
// Prints each logged line on the text screen, then clears the log.
void ShowLoggedMsg();
// Calls abortpgmproc(code); ends the program even if a handler returns.
[[noreturn]] void abortpgm(uint16_t code);
// The default handler: AbortError("Program halted.", code).
[[noreturn]] void DefaultAbortPgm(uint16_t code);

// The unit's start-up: installs DefaultAbortPgm and empties the log, its lines included.
void ErrorlogInit();

}  // namespace pane
