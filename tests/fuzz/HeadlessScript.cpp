// Fuzz target: the headless script reader. The same bytes are parsed in memory and read as a
// stream from a file, and read once into the host's spool; all must agree on whether the
// script is good, on every step, and on the error, and an error message may carry no control
// character.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/Script.h"

namespace {

bool Same(const pane::ScriptStep& a, const pane::ScriptStep& b) {
  return a.kind == b.kind && a.line == b.line && a.text == b.text && a.x == b.x && a.y == b.y &&
         a.button == b.button && a.count == b.count;
}

void CheckAt(bool ok, int line) {
  if (!ok) {
    std::fprintf(stderr, "check at line %d failed\n", line);
    std::abort();
  }
}
#define Check(ok) CheckAt(ok, __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<pane::ScriptStep> inMemory, streamed;
  std::string memError, fileError;
  std::optional<pane::ClockStart> memStart, fileStart;
  const bool memOk = pane::ParseScript(text, inMemory, &memError, &memStart);

  const int fd = memfd_create("script", MFD_CLOEXEC);
  Check(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    Check(n > 0);
    done += std::size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  pane::ScriptFile file;
  Check(file.Open(path, &fileError));
  pane::ScriptStep s;
  while (file.Next(s, &fileError)) streamed.push_back(s);
  // The host's way: read once and spooled; the same steps come back from the spool.
  pane::ScriptSpool spool;
  std::string spoolError;
  std::optional<pane::ClockStart> spoolStart;
  const bool spoolOk = spool.Fill(path, &spoolError, &spoolStart);
  std::vector<pane::ScriptStep> spooled;
  while (spoolOk && spool.Next(s, &spoolError)) spooled.push_back(s);
  close(fd);
  const bool fileOk = fileError.empty();
  Check(spoolOk == fileOk && spoolError == fileError);
  Check(spooled.size() == (spoolOk ? streamed.size() : 0));
  for (std::size_t i = 0; i < spooled.size(); ++i) Check(Same(spooled[i], streamed[i]));
  if (spoolOk) Check(spoolStart == file.start());

  Check(memOk == fileOk);
  if (memOk) {
    Check(inMemory.size() == streamed.size());
    for (std::size_t i = 0; i < inMemory.size(); ++i) Check(Same(inMemory[i], streamed[i]));
    Check(memStart == file.start());
  } else {
    Check(fileError == path + ": " + memError);
    for (const char c : memError) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  return 0;
}
