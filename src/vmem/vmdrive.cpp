/*
 * Gives the heap one set of file calls over three storage drivers. VDRVOpen tags a record with its
 * store type and keeps the driver's handle in a union; each later call switches on that tag, so
 * the tag must keep matching the handle. The record holds no position, so callers seek before a
 * read or write, as the heap's Transfer does.
 */
#include "vmem/vmdrive.h"

#include <new>

#include "platform/core/Runtime.h"
#include "vmem/VMEMS.h"
#include "vmem/VMXMS.h"
#include "vmem/vmerror.h"

namespace pane {

VDRVFile VDRVOpen(uint16_t type, int32_t a, int32_t maxsize) {
  VMMStatus = 0;
  // An unknown type returns nullptr with VMMStatus still 0, so a caller has to test the pointer as
  // well as the status.
  if (type != dsktype && type != emstype && type != xmstype) return nullptr;
  void* mem = GetMem(sizeof(VDRVFileRecord));
  if (!mem) {
    VMMStatus = uint16_t((type == dsktype   ? VMM_DSK
                          : type == emstype ? VMM_EMS
                                            : VMM_XMS) +
                         VMM_NORECORD);
    return nullptr;
  }
  VDRVFile f = new (mem) VDRVFileRecord{};
  f->FileType = type;
  bool opened = false;
  switch (type) {
    case dsktype:
      opened = (f->VDSKFile = DSKOpen(a, maxsize)) != nullptr;
      break;
    case emstype:
      opened = (f->VEMSFile = EMSOpen(a, maxsize)) != nullptr;
      break;
    case xmstype:
      opened = (f->VXMSFile = XMSOpen(a, maxsize)) != nullptr;
      break;
  }
  // A non-zero status counts as failure even when the driver returned a handle.
  if (VMMStatus != 0 || !opened) {
    FreeMem(f, sizeof(VDRVFileRecord));
    return nullptr;
  }
  return f;
}

void VDRVSeek(VDRVFile f, int32_t pos) {
  if (!f) return;
  switch (f->FileType) {
    case dsktype:
      DSKSeek(f->VDSKFile, pos);
      break;
    case emstype:
      EMSSeek(f->VEMSFile, pos);
      break;
    case xmstype:
      XMSSeek(f->VXMSFile, pos);
      break;
  }
}

void VDRVBlockRead(VDRVFile f, FarPtr buf, int32_t count) {
  if (!f) return;
  switch (f->FileType) {
    case dsktype:
      DSKBlockRead(f->VDSKFile, buf, count);
      break;
    case emstype:
      EMSBlockRead(f->VEMSFile, buf, count);
      break;
    case xmstype:
      XMSBlockRead(f->VXMSFile, buf, count);
      break;
  }
}

void VDRVBlockWrite(VDRVFile f, FarPtr buf, int32_t count) {
  if (!f) return;
  switch (f->FileType) {
    case dsktype:
      DSKBlockWrite(f->VDSKFile, buf, count);
      break;
    case emstype:
      EMSBlockWrite(f->VEMSFile, buf, count);
      break;
    case xmstype:
      XMSBlockWrite(f->VXMSFile, buf, count);
      break;
  }
}

int32_t VDRVFileSize(VDRVFile f) {
  // A null file also gives 0, the size VHeapInitialize takes as a new heap, which is why it
  // rejects null first.
  if (!f) return 0;
  switch (f->FileType) {
    case dsktype:
      return DSKFileSize(f->VDSKFile);
    case emstype:
      return EMSFileSize(f->VEMSFile);
    case xmstype:
      return XMSFileSize(f->VXMSFile);
  }
  return 0;
}

void vmdriveInit() {
  VMMStatus = 0;
  VMXMSInit();
  VMEMSInit();
  vmxmsfileInit();
  vmemsfileInit();
  vmdskfileInit();
}

}  // namespace pane
