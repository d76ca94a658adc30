// Records on the standard heap: CGetMem and CFreeMem with their size checks.
#include <gtest/gtest.h>

#include <functional>

#include "diag/Errorlog.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"
#include "vmem/VirtMem.h"

namespace pane {
namespace {

class RecordTest : public testing::MachineTest {
 protected:
  // Runs body and returns the exit status; the logged code line is kept in codeLine.
  int RunAbort(const std::function<void()>& body) {
    const int status = Run([&] {
      ErrorlogInit();
      body();
    });
    codeLine = LogCount >= 2 ? LoggedMsg[2].str() : std::string();
    return status;
  }
  std::string codeLine;
};

struct Rec {
  int32_t a;
  uint8_t b[10];
};

TEST_F(RecordTest, RecordsComeFromTheStandardHeapAndGoBack) {
  Run([] {
    ErrorlogInit();
    const uint32_t before = MemAvail();
    void* p = nullptr;
    CGetMem(p, 65535);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(InAddressSpace(p));
    EXPECT_LT(MemAvail(), before);
    Rec* r = nullptr;
    CGetMem(r);  // the record's own size
    r->a = 7;
    CFreeMem(r);
    CFreeMem(p, 65535);
    EXPECT_NE(p, nullptr);  // p is left as it was
    EXPECT_EQ(MemAvail(), before);
  });
}

TEST_F(RecordTest, BadSizesAbortWithTheirCodes) {
  struct Case {
    std::function<void()> body;
    uint16_t code;
  };
  const Case cases[] = {
      {[] {
         void* p;
         CGetMem(p, 0);
       },
       6001},
      {[] {
         void* p;
         CGetMem(p, 65536);
       },
       6002},
      {[] {
         void* p;
         CGetMem(p, -1);
       },
       6002},
      {[] {
         void* p;
         CGetMem(p, 8);
         CFreeMem(p, 0);
       },
       6004},
      {[] {
         void* p;
         CGetMem(p, 8);
         CFreeMem(p, 65536);
       },
       6006},
      {[] {
         void* p;
         CGetMem(p, 8);
         CFreeMem(p, -8);
       },
       6006},
  };
  for (const Case& c : cases) {
    Remake();
    EXPECT_EQ(RunAbort(c.body), c.code & 255) << c.code;
    EXPECT_EQ(LoggedMsg[1].str(), "Program aborted. Program halted.");
    EXPECT_EQ(codeLine,
              "  Return Error code [" + Hex(c.code).str() + "-" + std::to_string(c.code) + "]");
  }
}

}  // namespace
}  // namespace pane
