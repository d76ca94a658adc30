// The example programs compiled into the test as functions: each main calls HostMain, which
// here hands the program's body to the test (CaptureHostMain) instead of running it.
#include <functional>

#include "host/HostMain.h"

namespace pane {
int CaptureHostMain(int argc, char** argv, const std::function<void()>& program);
}  // namespace pane

#define HostMain(...) CaptureHostMain(__VA_ARGS__)
#define main mousecard_main
#include "../../examples/mousecard/main.cpp"
#undef main
#undef HostMain
