#include "vmem/vmvirt.h"

#include "vmem/vmdrive.h"

namespace pane {

VHeapFile VirtualXMSHeap = nullptr, VirtualEMSHeap = nullptr, VirtualDSKHeap = nullptr;
bool TriedXMS = false, TriedEMS = false, TriedDSK = false;
int32_t XMSMaxSize = 268435455, EMSMaxSize = 268435455, DSKMaxSize = 268435455;
int32_t DSKMinSize = 500000;
bool VirtualInit = false;

namespace {

errorproc g_virtualError = AbortVMMError;

// The heaps' error procedure once blocks are handed out: a store that is full or absent is
// passed over (the next store is tried); anything else goes to the blocks' procedure. Either
// way the failed heap operation is given up.
uint16_t StoreFilter(int32_t code) {
  switch (code) {
    case VMM_XMS_FULL:
    case VMM_XMS_MAXSIZE:
    case VMM_EMS_TOOMANY:
    case VMM_EMS_FULL:
    case VMM_EMS_MAXSIZE:
      break;
    default:
      g_virtualError(code);
      break;
  }
  return 0;
}

int32_t OffsetOf(int32_t addr) {
  return int32_t(uint32_t(addr) & ~VirtXXXType);
}

// The heap an address names; a tag whose heap is not open is reported as a damaged address.
VHeapFile HeapOf(int32_t addr) {
  const uint32_t tag = uint32_t(addr) & VirtXXXType;
  VHeapFile h = tag == VirtEMSType   ? VirtualEMSHeap
                : tag == VirtXMSType ? VirtualXMSHeap
                                     : VirtualDSKHeap;
  if (h == nullptr) {
    VMMStatus = VMM_HEAP_CHECKSUM;
    g_virtualError(VMM_HEAP_CHECKSUM);
  }
  return h;
}

void OpenOnce(VHeapFile& heap, bool& tried, uint16_t type, int32_t a, int32_t maxsize) {
  if (heap != nullptr || tried) return;
  tried = true;
  if (VDRVFile f = VDRVOpen(type, a, maxsize)) heap = VHeapInitialize(f);
}

}  // namespace

void SetVirtualErrorProc(errorproc p) {
  g_virtualError = p ? p : AbortVMMError;
}
errorproc VirtualErrorProc() {
  return g_virtualError;
}

int32_t VirtualGetmem(int32_t size) {
  if (!VirtualInit) {
    setVHeapErrorProc(StoreFilter);
    VirtualInit = true;
  }
  OpenOnce(VirtualXMSHeap, TriedXMS, xmstype, XMSMaxSize, XMSMaxSize);
  if (VirtualXMSHeap != nullptr)
    if (const int32_t b = VHeapGetMem(VirtualXMSHeap, size))
      return int32_t(uint32_t(b) | VirtXMSType);
  OpenOnce(VirtualEMSHeap, TriedEMS, emstype, EMSMaxSize, EMSMaxSize);
  if (VirtualEMSHeap != nullptr)
    if (const int32_t b = VHeapGetMem(VirtualEMSHeap, size))
      return int32_t(uint32_t(b) | VirtEMSType);
  OpenOnce(VirtualDSKHeap, TriedDSK, dsktype, DSKMinSize, DSKMaxSize);
  if (VirtualDSKHeap != nullptr)
    if (const int32_t b = VHeapGetMem(VirtualDSKHeap, size)) return b;
  g_virtualError(VMMStatus);
  return 0;
}

int32_t MoveToVirtual(FarPtr buf, int32_t size) {
  const int32_t addr = VirtualGetmem(size);
  if (addr == 0) return 0;
  if (!VHeapWriteData(HeapOf(addr), buf, OffsetOf(addr), size)) {
    FreeVirtual(addr);  // a block without its bytes is no copy
    return 0;
  }
  return addr;
}

bool MoveFromVirtual(FarPtr buf, int32_t addr, int32_t capacity) {
  VHeapFile h = HeapOf(addr);
  return h != nullptr && VHeapReadData(h, buf, OffsetOf(addr), capacity);
}

bool VirtualWrite(FarPtr buf, int32_t addr, int32_t ofs, int32_t count) {
  VHeapFile h = HeapOf(addr);
  return h != nullptr && VHeapWriteDataOfs(h, buf, OffsetOf(addr), ofs, count);
}

bool VirtualRead(FarPtr buf, int32_t addr, int32_t ofs, int32_t count) {
  VHeapFile h = HeapOf(addr);
  return h != nullptr && VHeapReadDataOfs(h, buf, OffsetOf(addr), ofs, count);
}

void FreeVirtual(int32_t addr) {
  if (VHeapFile h = HeapOf(addr)) VHeapFreeMem(h, OffsetOf(addr));
}

void VirtInit() {
  VirtualXMSHeap = VirtualEMSHeap = VirtualDSKHeap = nullptr;
  TriedXMS = TriedEMS = TriedDSK = false;
  XMSMaxSize = EMSMaxSize = DSKMaxSize = 268435455;
  DSKMinSize = 500000;
  VirtualInit = false;
  g_virtualError = AbortVMMError;
}

}  // namespace pane
