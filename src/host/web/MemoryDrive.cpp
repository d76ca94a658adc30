// The private drive C: of the web builds: a fresh directory in the memory file system
// (/memory/pane-c-N with C:\DOS and C:\TEMP), removed after the run. It lives in the
// page's memory and goes with the page, so it needs no guardian process; under node the
// host's own directories are mounted beside it, and none of them is touched.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/PrivateDrive.h"

namespace pane {
namespace {
constexpr const char* kMemoryRoot = "/memory";
}  // namespace

std::string HostTempDir() {
  return kMemoryRoot;
}

PrivateDrive::~PrivateDrive() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
}

bool PrivateDrive::Make(std::string* why) {
  if (::mkdir(kMemoryRoot, 0700) != 0 && errno != EEXIST) {
    if (why) *why = std::string("cannot make ") + kMemoryRoot + " (" + std::strerror(errno) + ")";
    return false;
  }
  // The first free number (mkdtemp here draws from a clock of whole milliseconds).
  for (int n = 0; path_.empty() && n < 1000; ++n) {
    const std::string p = std::string(kMemoryRoot) + "/pane-c-" + std::to_string(n);
    if (::mkdir(p.c_str(), 0700) == 0)
      path_ = p;
    else if (errno != EEXIST)
      break;
  }
  if (path_.empty()) {
    if (why)
      *why = "cannot make the directory of drive C: (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  for (const char* sub : {"DOS", "TEMP"}) {
    const std::string p = path_ + "/" + sub;
    if (::mkdir(p.c_str(), 0700) != 0) {
      if (why) *why = "cannot make " + p + " (" + std::strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace pane
