// The desktop example compiled into the test as a function (see RecordPrograms.cpp).
#include <functional>

#include "host/HostMain.h"

namespace pane {
int CaptureHostMain(int argc, char** argv, const std::function<void()>& program);
}  // namespace pane

#define HostMain(...) CaptureHostMain(__VA_ARGS__)
#define main desktop_main
#include "../../examples/desktop/main.cpp"
#undef main
#undef HostMain
