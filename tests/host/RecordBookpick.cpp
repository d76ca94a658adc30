// The book picker compiled into the test as a function (see RecordPrograms.cpp).
#include <functional>

#include "host/HostMain.h"

namespace pane {
int CaptureHostMain(int argc, char** argv, const std::function<void()>& program);
}  // namespace pane

#define HostMain(...) CaptureHostMain(__VA_ARGS__)
#define main bookpick_main
#include "../../src/app/main.cpp"
#undef main
#undef HostMain
