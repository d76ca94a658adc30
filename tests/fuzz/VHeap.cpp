// Fuzz target: the virtual heap over arbitrary existing contents of a storage file, then
// allocations, releases and transfers driven by the input. Nothing may crash, and no
// transfer may touch machine memory outside the caller's buffer (checked with guard bytes
// around it); the heap bounds every store access to its own data.
//
// Input: byte 0 controls the error procedure's answers, bytes 1-2 the length of the file's
// contents that follow, then operations of 5 bytes each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diag/Errorlog.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmdrive.h"

namespace {

using namespace pane;

constexpr uint32_t kBuf = 2048;
constexpr uint32_t kGuard = 64;
constexpr uint8_t kCanary = 0xA5;

uint8_t g_control = 0;
uint32_t g_calls = 0;

// Answers 999 (go on) or 0 (give up) by the control byte's bits, in turn.
uint16_t Answer(int32_t) {
  const bool goOn = (g_control >> (g_calls++ % 8)) & 1;
  return goOn ? VHeapGoOn : 0;
}

bool GuardsIntact(uint32_t at) {
  for (uint32_t i = 0; i < kGuard; ++i)
    if (Mem().ReadB(at + i) != kCanary || Mem().ReadB(at + kGuard + kBuf + i) != kCanary)
      return false;
  return true;
}

void RunOne(const uint8_t* data, std::size_t size) {
  ErrorlogInit();
  vmdriveInit();
  VHeapInit();
  g_control = data[0];
  g_calls = 0;
  std::size_t fileLen = std::size_t(data[1] | (data[2] << 8));
  if (fileLen > size - 3) fileLen = size - 3;
  const uint8_t* ops = data + 3 + fileLen;
  const std::size_t opsLen = size - 3 - fileLen;

  VDRVFile f = VDRVOpen(xmstype, 65536, 1 << 20);
  if (!f) return;
  const uint32_t area = LinearOf(GetMem(kBuf + 2 * kGuard));
  const uint32_t buf = area + kGuard;
  if (fileLen > 0) {
    for (std::size_t i = 0; i < fileLen; i += kBuf) {
      const uint32_t n = uint32_t(std::min<std::size_t>(kBuf, fileLen - i));
      Mem().Write(buf, data + 3 + i, n);
      VDRVBlockWrite(f, FarPtr::FromLinear(buf), int32_t(n));
    }
  }
  setVHeapErrorProc(Answer);
  VHeapFile h = VHeapInitialize(f);
  if (!h) return;
  Mem().Fill(area, kCanary, kGuard);
  Mem().Fill(buf + kBuf, kCanary, kGuard);

  std::vector<int32_t> blocks;
  for (std::size_t i = 0; i + 5 <= opsLen; i += 5) {
    const uint8_t kind = ops[i] % 7;
    const uint16_t a = uint16_t(ops[i + 1] | (ops[i + 2] << 8));
    const uint16_t b = uint16_t(ops[i + 3] | (ops[i + 4] << 8));
    // A block: one handed out before, or any offset at all.
    const int32_t block =
        (a & 0x8000) || blocks.empty() ? int32_t(a & 0x7FFF) : blocks[a % blocks.size()];
    const FarPtr at = FarPtr::FromLinear(buf);
    switch (kind) {
      case 0:
        if (const int32_t got = VHeapGetMem(h, int32_t(a % 20000))) blocks.push_back(got);
        break;
      case 1:
        VHeapFreeMem(h, block);
        break;
      case 2:
        VHeapReadDataOfs(h, at, block, int32_t(int16_t(b)) % 3000, int32_t(b % kBuf));
        break;
      case 3:
        VHeapWriteDataOfs(h, at, block, int32_t(b % 3000), int32_t((b >> 4) % kBuf));
        break;
      case 4:
        VHeapReadData(h, at, block, int32_t(b % (kBuf + 1)));
        break;
      case 5:
        VHeapWriteData(h, at, block, int32_t(b % (kBuf + 1)));
        break;
      default: {
        VHeapBlk blk;
        VHeapReadHeader(h, int32_t(a), blk);
        break;
      }
    }
    if (!GuardsIntact(area)) __builtin_trap();
    if (h->THeapPtr < 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  config.xmsKB = 1024;
  config.emsKB = 0;
  Machine machine(config);
  machine.Run([&] { RunOne(data, size); });
  return 0;
}
