// The keyboard interrupt's decision for one scan code byte, apart from the machine: the
// state in the BIOS data area before and after, the key it stores and the effects it asks
// for, as a table of cases.
#include <gtest/gtest.h>

#include "platform/bios/Bios.h"

namespace pane {
namespace {

using namespace kbflag;
// Each row carries this bit in flags3 both before and after. Because the byte is compared whole, a
// transition that dropped the bit would fail even where the row is about something else.
constexpr uint8_t kEnh = kbflag3::Enhanced;

// Rows fill these members by position, so their order is part of the table's format, and a new
// member belongs at the end with a default. A row that stops early expects no key and no effects;
// the Print Screen row has to spell out 0, false, false to reach its final true.
struct Case {
  const char* name;
  KeyboardFlags before;
  // Bit 7 marks a release: 1Eh is the A key going down and 9Eh the same key coming up. The
  // prefixes E0h and E1h also have that bit set but release nothing.
  uint8_t code;
  // The full state expected, not just what changed. E0Seen lasts for one following byte, while
  // E1Seen survives Pause's 1Dh and goes with 45h or C5h. In the Alt keypad row the old 6 becomes
  // 6 * 10 + 8 = 68.
  KeyboardFlags after;
  // Usually the scan code is in the high byte and the character in the low one: 1E61h is code 1Eh
  // with 'a'. A code typed on the Alt keypad has no scan code, so 65 gives 0041h. Zero means that
  // nothing is stored.
  uint16_t key = 0;
  // The lights are asked for when a lock toggles, not when its key repeats or is let go.
  bool lights = false, controlBreak = false, printScreen = false;
};

// {flags, flags2, flags3, altKeypad}
const Case kCases[] = {
    {"a", {0, 0, kEnh}, 0x1E, {0, 0, kEnh}, 0x1E61},
    {"Shift a", {LShift, 0, kEnh}, 0x1E, {LShift, 0, kEnh}, 0x1E41},
    {"Caps a", {CapsOn, 0, kEnh}, 0x1E, {CapsOn, 0, kEnh}, 0x1E41},
    {"Caps Shift a", {CapsOn | RShift, 0, kEnh}, 0x1E, {CapsOn | RShift, 0, kEnh}, 0x1E61},
    {"Caps 1 stays a digit", {CapsOn, 0, kEnh}, 0x02, {CapsOn, 0, kEnh}, 0x0231},
    {"Shift 1", {LShift, 0, kEnh}, 0x02, {LShift, 0, kEnh}, 0x0221},
    {"a let go", {0, 0, kEnh}, 0x9E, {0, 0, kEnh}},
    {"left Shift down", {0, 0, kEnh}, 0x2A, {LShift, 0, kEnh}},
    {"left Shift up", {LShift, 0, kEnh}, 0xAA, {0, 0, kEnh}},
    {"E0 prefix", {0, 0, kEnh}, 0xE0, {0, 0, kEnh | kbflag3::E0Seen}},
    {"grey Up", {0, 0, kEnh | kbflag3::E0Seen}, 0x48, {0, 0, kEnh}, 0x48E0},
    {"grey key's own shift note", {0, 0, kEnh | kbflag3::E0Seen}, 0x2A, {0, 0, kEnh}},
    {"left Ctrl down", {0, 0, kEnh}, 0x1D, {Ctrl, kbflag2::LCtrl, kEnh}},
    {"right Ctrl down", {0, 0, kEnh | kbflag3::E0Seen}, 0x1D, {Ctrl, 0, kEnh | kbflag3::RCtrl}},
    {"right Ctrl up, left held", {Ctrl, kbflag2::LCtrl, kEnh | kbflag3::E0Seen | kbflag3::RCtrl},
     0x9D, {Ctrl, kbflag2::LCtrl, kEnh}},
    {"Ctrl c", {Ctrl, kbflag2::LCtrl, kEnh}, 0x2E, {Ctrl, kbflag2::LCtrl, kEnh}, 0x2E03},
    {"Alt x", {Alt, kbflag2::LAlt, kEnh}, 0x2D, {Alt, kbflag2::LAlt, kEnh}, 0x2D00},
    {"Alt keypad 8 after 6", {Alt, kbflag2::LAlt, kEnh, 6}, 0x48, {Alt, kbflag2::LAlt, kEnh, 68}},
    {"Alt up types the keypad code", {Alt, kbflag2::LAlt, kEnh, 65}, 0xB8, {0, 0, kEnh, 0}, 0x0041},
    {"Alt up, nothing typed", {Alt, kbflag2::LAlt, kEnh, 0}, 0xB8, {0, 0, kEnh, 0}},
    {"Caps Lock down", {0, 0, kEnh}, 0x3A, {CapsOn, kbflag2::CapsDown, kEnh}, 0, true},
    {"Caps Lock held", {CapsOn, kbflag2::CapsDown, kEnh}, 0x3A, {CapsOn, kbflag2::CapsDown, kEnh}},
    {"Caps Lock up", {CapsOn, kbflag2::CapsDown, kEnh}, 0xBA, {CapsOn, 0, kEnh}},
    {"Num Lock off", {NumOn, 0, kEnh}, 0x45, {0, kbflag2::NumDown, kEnh}, 0, true},
    {"Ctrl Num Lock pauses", {Ctrl, kbflag2::LCtrl, kEnh}, 0x45,
     {Ctrl, kbflag2::LCtrl | kbflag2::Paused, kEnh}},
    {"Ctrl Scroll Lock breaks", {Ctrl, kbflag2::LCtrl, kEnh}, 0x46, {Ctrl, kbflag2::LCtrl, kEnh},
     0, false, true},
    {"Ctrl Pause (E0 46) breaks", {Ctrl, kbflag2::LCtrl, kEnh | kbflag3::E0Seen}, 0x46,
     {Ctrl, kbflag2::LCtrl, kEnh}, 0, false, true},
    {"E0 C6 does nothing", {Ctrl, kbflag2::LCtrl, kEnh | kbflag3::E0Seen}, 0xC6,
     {Ctrl, kbflag2::LCtrl, kEnh}},
    {"Pause starts", {0, 0, kEnh}, 0xE1, {0, 0, kEnh | kbflag3::E1Seen}},
    {"Pause's 1D", {0, 0, kEnh | kbflag3::E1Seen}, 0x1D, {0, 0, kEnh | kbflag3::E1Seen}},
    {"Pause's 45 holds", {0, 0, kEnh | kbflag3::E1Seen}, 0x45, {0, kbflag2::Paused, kEnh}},
    {"Pause's release C5", {0, 0, kEnh | kbflag3::E1Seen}, 0xC5, {0, 0, kEnh}},
    {"the key that ends a pause is not kept", {0, kbflag2::Paused, kEnh}, 0x1E, {0, 0, kEnh}},
    {"a release does not end a pause", {0, kbflag2::Paused, kEnh}, 0x9E,
     {0, kbflag2::Paused, kEnh}},
    {"Print Screen", {0, 0, kEnh | kbflag3::E0Seen}, 0x37, {0, 0, kEnh}, 0, false, false, true},
    {"Ctrl Print Screen", {Ctrl, kbflag2::LCtrl, kEnh | kbflag3::E0Seen}, 0x37,
     {Ctrl, kbflag2::LCtrl, kEnh}, 0x7200},
    {"keypad Insert", {0, 0, kEnh}, 0x52, {InsertOn, kbflag2::InsertDown, kEnh}, 0x5200},
    {"keypad Insert repeats", {InsertOn, kbflag2::InsertDown, kEnh}, 0x52,
     {InsertOn, kbflag2::InsertDown, kEnh}, 0x5200},
    {"keypad Insert up", {InsertOn, kbflag2::InsertDown, kEnh}, 0xD2, {InsertOn, 0, kEnh}},
    {"grey Insert", {InsertOn, 0, kEnh | kbflag3::E0Seen}, 0x52, {0, kbflag2::InsertDown, kEnh},
     0x52E0},
    {"keypad 7 with Num Lock", {NumOn, 0, kEnh}, 0x47, {NumOn, 0, kEnh}, 0x4737},
    {"keypad 7 with Num Lock and Shift", {NumOn | LShift, 0, kEnh}, 0x47, {NumOn | LShift, 0, kEnh},
     0x4700},
    {"Ctrl keypad 7", {Ctrl, kbflag2::LCtrl, kEnh}, 0x47, {Ctrl, kbflag2::LCtrl, kEnh}, 0x7700},
    {"F11 with Shift", {RShift, 0, kEnh}, 0x57, {RShift, 0, kEnh}, 0x8700},
    {"a code beyond the table", {0, 0, kEnh}, 0x60, {0, 0, kEnh}},
    // The key is read with the flags as found; the Ctrl bit then follows the keys held.
    {"a Ctrl bit with no Ctrl key held", {Ctrl, 0, kEnh}, 0x1E, {0, 0, kEnh}, 0x1E01},
};

// Each row starts from its own state, so rows can be added or reordered freely. A sequence is
// split up: for Pause, E1h, 1Dh and 45h are three rows, each beginning with the state the one
// before it expects.
TEST(ScanCodeTest, EachByteGivesItsStateKeyAndEffects) {
  for (const Case& c : kCases) {
    // The checks below don't stop the loop, so one run can report several failing rows, and this
    // name tells them apart.
    SCOPED_TRACE(c.name);
    const KeyTransition t = ScanCode(c.before, c.code);
    EXPECT_EQ(t.flags.flags, c.after.flags);
    EXPECT_EQ(t.flags.flags2, c.after.flags2);
    EXPECT_EQ(t.flags.flags3, c.after.flags3);
    EXPECT_EQ(t.flags.altKeypad, c.after.altKeypad);
    // Compared for rows without a key too, so a release that stored one would fail against the
    // default 0.
    EXPECT_EQ(t.key, c.key);
    EXPECT_EQ(t.lights, c.lights);
    EXPECT_EQ(t.controlBreak, c.controlBreak);
    EXPECT_EQ(t.printScreen, c.printScreen);
  }
}

}  // namespace
}  // namespace pane
