// What the storage files share: their records on the standard heap, closing a file of the
// memory stores (each of its blocks' handles given back), and the exit procedure a storage
// unit installs with its first open, which closes every file still open at program end and
// passes on to the previous exit procedure.
#pragma once

#include <cstdint>
#include <new>

#include "platform/core/Runtime.h"
#include "vmem/vmerror.h"

namespace pane::storefile {

template <class T>
T* NewRecord() {
  void* p = GetMem(sizeof(T));
  return p ? new (p) T{} : nullptr;
}

template <class T>
void FreeRecord(T* p) {
  FreeMem(p, sizeof(T));
}

// Unlinks f from list (linked through the member Next) and frees it with its chain of blocks
// (RootBlkPtr, then nextblockptr), giving each block's Handle back through release. Every
// block goes back even after one fails; VMMStatus is the first failure. A file that is not in
// the list is not touched.
template <auto Next, class File, class Release>
void CloseBlockFile(File*& list, File* f, Release release) {
  VMMStatus = 0;
  File** link = &list;
  while (*link && *link != f) link = &((*link)->*Next);
  if (!*link) return;
  *link = f->*Next;
  for (auto* b = f->RootBlkPtr; b;) {
    const uint16_t s = release(b->Handle);
    if (s && !VMMStatus) VMMStatus = s;
    auto* next = b->nextblockptr;
    FreeRecord(b);
    b = next;
  }
  FreeRecord(f);
}

// The exit procedure of the unit whose open files are List, closed one by one with Close.
template <class File, File*& List, void (*Close)(File*)>
class ClosingExit {
 public:
  // The first open puts the procedure in the chain; later ones find it there.
  static void Install() {
    if (installed_) return;
    next_ = ExitProc;
    ExitProc = Run;
    installed_ = true;
  }
  // The unit's start-up state, for a new machine in the same process.
  static void Reset() {
    installed_ = false;
    next_ = nullptr;
  }

 private:
  static void Run() {
    ExitProc = next_;
    installed_ = false;
    while (List) Close(List);
  }
  static inline bool installed_ = false;
  static inline ExitProcedure next_ = nullptr;
};

}  // namespace pane::storefile
