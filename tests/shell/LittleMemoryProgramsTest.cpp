// The example programs fit their heap of saved images to the machine as the book picker
// does: each runs its own script, or a few keys and Ctrl+Break, in as little conventional
// memory as the picker, with the images in extended or expanded memory or the swap file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/ProgramTest.h"

namespace pane {
namespace {

class LittleMemory : public testing::ProgramTest, public ::testing::WithParamInterface<const char*> {
 protected:
  LittleMemory() : ProgramTest(GetParam()) {}
  // The example's own script when it has one, else keys and Ctrl+Break.
  static std::string Script(const std::string& name) {
    const char* own = name == "picklist" ? "/examples/picklist/pick.script"
                      : name == "easyout" ? "/examples/easyout/quit.script"
                                          : nullptr;
    if (own == nullptr) return "idle\nkey Down\nkey Tab\nkey Enter\nidle\nkey Break\nidle\nidle\n";
    std::ifstream in(std::string(PANE_SOURCE_DIR) + own);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_P(LittleMemory, RunsWhereThePickerRuns) {
  const std::string script = Script(name_);
  for (const char* machine : {"--conventional=112", "--conventional=112 --xms=0",
                              "--conventional=96 --ems=48", "--conventional=160 --xms=0"}) {
    std::string out;
    EXPECT_EQ(Run(script, machine, &out), 0) << name_ << " " << machine << ": " << out;
    EXPECT_EQ(out.find("aborted"), std::string::npos) << name_ << " " << machine << ": " << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, LittleMemory, ::testing::Values("desktop", "easyout", "picklist"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace pane
