// The book picker's main body run in-process on every size of conventional memory from the
// least it runs in to a full machine, in 4 KB steps, with extended memory and without it (the
// images then go to the swap file): it fits its heap of saved images to each, scrolls, pages,
// picks and ends through Ctrl+Break with status 0.
#include <gtest/gtest.h>

#include <string>

#include "app/BookpickMain.h"
#include "app/PickBB.h"
#include "app/pgcwords.h"
#include "events/EventsFixture.h"
#include "platform/devices/Keyboard.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

class BookpickMemory : public testing::MachineTest {
 protected:
  // Keys, each taken by a pass of the supervisor, then Ctrl+Break.
  int RunPicker(uint32_t conventionalKB, uint32_t xmsKB) {
    config.conventionalKB = conventionalKB;
    config.xmsKB = xmsKB;
    Remake();
    testing::SteppedInput input;
    const auto key = [&](KeyId k) {
      input.Then([k] { TheMachine().Get<KeyboardController>().Tap(k); });
      input.Then([] {});
    };
    input.Then([] {});
    for (int i = 0; i < 9; ++i) key(key::Kp2);  // past the bottom row: the list scrolls
    key(key::Kp3);                               // a page down
    key(key::Enter);                             // the pick: the frame goes, the name box comes
    input.Then([] { TheMachine().Get<KeyboardController>().TypeChord("Break"); });
    machine->SetHost(&input);
    const int code = Run([] { BookpickMain(); });
    machine->SetHost(nullptr);
    picked = PickBBStr().str();
    return code;
  }
  std::string picked;
};

TEST_F(BookpickMemory, EverySizeFrom112To640KB) {
  std::string tenth(bbname[Tbn(GENESIS + 9)][chinese].view());  // nine steps down from Genesis
  tenth.resize(chineselen, ' ');
  for (const uint32_t xms : {4096u, 0u}) {
    for (uint32_t kb = 112; kb <= 640; kb += 4) {
      const int code = RunPicker(kb, xms);
      EXPECT_EQ(code, 0) << kb << " KB, XMS " << xms << ": " << Console();
      EXPECT_NE(Console().find("BYE..."), std::string::npos) << kb << " KB, XMS " << xms;
      EXPECT_EQ(picked, tenth) << kb << " KB, XMS " << xms;
    }
  }
}

}  // namespace
}  // namespace pane
