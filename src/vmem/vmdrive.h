// One face for the three kinds of storage file: a store type and the driver's own record,
// opened by VDRVOpen and read, written, positioned and measured through the dispatcher,
// which calls the XMS, EMS or disk driver by the file's type. Every operation sets
// VMMStatus (0 on success). There is no close through the dispatcher: the drivers' exit
// procedures close their files at program end.
//
// Buffers are far pointers into the machine's memory (a read or write may exceed 64 KB);
// VDRVFile is a host pointer to a record on the standard heap.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "vmem/vmdskfile.h"
#include "vmem/vmemsfile.h"
#include "vmem/vmxmsfile.h"

namespace pane {

// Store types.
constexpr uint16_t dsktype = 0;
constexpr uint16_t emstype = 1;
constexpr uint16_t xmstype = 2;

struct VDRVFileRecord {
  uint16_t FileType;  // a store type
  union {
    DSKFile VDSKFile;
    EMSFile VEMSFile;
    XMSFile VXMSFile;
  };
};
using VDRVFile = VDRVFileRecord*;

// Opens a storage file of the type: DSKOpen(a, maxsize) (a is the minimum free disk space),
// EMSOpen(a, maxsize) or XMSOpen(a, maxsize) (a is the initial size). nil when VMMStatus is
// then non-zero (or the type is unknown).
VDRVFile VDRVOpen(uint16_t type, int32_t a, int32_t maxsize);
void VDRVSeek(VDRVFile f, int32_t pos);
void VDRVBlockRead(VDRVFile f, FarPtr buf, int32_t count);
void VDRVBlockWrite(VDRVFile f, FarPtr buf, int32_t count);
// The file's size; 0 for an unknown type.
int32_t VDRVFileSize(VDRVFile f);

// The start-up state of the storage units (vmdrive, the three drivers, VMXMS, VMEMS,
// virtname, VMMStatus), for a fresh machine in the same process.
void vmdriveInit();

}  // namespace pane
