/*
 * Keeps a registry of graphics drivers and turns drawing requests into calls of the chosen one.
 * Driver images lie in the memory behind Mem(): registration checks an image and links its mode
 * records into the list at DrvInfoTable. SetGraphicMode finds a mode there, or loads the file
 * listed for it through DOS, then sets driverentry and ActivePaneMode. The drawing functions pack
 * their arguments into a DriverCall and hand it to CallDriver with a slot number. Where CallDriver
 * returns false, several build the result from simpler calls, so a mode has to be selected before
 * they can work.
 */
#include "graphics/FastGrph.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/PGIDriver.h"
#include "platform/core/Cpu.h"
#include "platform/dos/Dos.h"
#include "platform/core/Runtime.h"
#include "vmem/VirtMem.h"

namespace pane {

// ---- The mode record accessor -----------------------------------------------------------------

PString<21> VideoInfoPtr::ModeName() const {
  PString<21> s;
  // The whole field is copied as it lies in the record, length byte first. That byte comes from
  // the driver image and can hold any value, so it is held to 21 before the string is used.
  Mem().Read(at_.Linear() + vir::kModeName, s.bytes.data(), s.bytes.size());
  if (s.bytes[0] > 21) s.SetLength(21);
  return s;
}

void VideoInfoPtr::SetModeName(std::string_view name) const {
  const PString<21> s(name);
  // Writes the length byte and the full text area whatever the length of the name, so nothing of a
  // longer earlier name stays in the record.
  Mem().Write(at_.Linear() + vir::kModeName, s.bytes.data(), s.bytes.size());
}

// ---- Globals --------------------------------------------------------------------------------

VideoInfoPtr DrvInfoTable;
DriverFilePtr DrvFileTable = nullptr;
VideoInfoPtr ActivePaneMode;
FarPtr driverentry;
// Video mode and page found at the first registration; 255 in both until then.
uint8_t lastmode__ = 255, lastpage__ = 255;
// Also the size of the block behind GraphScanBuffer once there is one: AllocateScanBuffer frees
// the old block with this value, so it must not be changed on its own while a buffer exists.
uint16_t GraphBufferSize = 8192;
void* GraphScanBuffer = nullptr;
// Set once AllocateScanBuffer has run; before that, a buffer found in GraphScanBuffer is not
// freed.
bool GraphBufferInit = false;
// Chip and memory size for fgforcechip; SetGraphicMode makes that call only when _vctype is not 0.
int16_t _vctype = 0, _mcsize = 0;
FarPtr DefaultModeFont;

namespace {

// Makes Register ask for the video mode once, so that later registrations, possibly made in
// graphics mode, do not overwrite the saved values.
bool g_lastModeSaved = false;

// ReadW takes the low byte first, so this word is the bytes "R", "T" in memory and the next one
// "T", "R".
constexpr uint16_t kSigRT = 'R' | ('T' << 8);
constexpr uint16_t kSigTR = 'T' | ('R' << 8);
// Counted from the start of the image, so text and name share these 500 bytes.
constexpr uint32_t kTextLimit = 500;
constexpr uint16_t kMinVersion = 0x0202;
constexpr uint32_t kUnknownRoom = 0xFFFFFFFF;
constexpr int kListLimit = 4096;  // a registry list longer than this has a loop in it

// The first 0 byte in [from, end), or 0 when there is none.
uint32_t FindZero(uint32_t from, uint32_t end) {
  // The end is exclusive. Address 0 can stand for "none" because the callers start at least four
  // bytes behind the start of an image.
  const Memory& m = Mem();
  for (uint32_t a = from; a < end; ++a)
    if (m.ReadB(a) == 0) return a;
  return 0;
}

// Where the parts of a driver image lie (linear addresses).
struct ImageLayout {
  uint32_t start = 0, textZero = 0, name = 0, nameZero = 0, size = 0;
};

// The checks both registration and mode selection make: the text's 0 byte within 500 bytes,
// "RT" behind it, the version, the name's 0 byte within the rest of the 500 bytes.
bool ReadLayout(uint32_t start, ImageLayout& l) {
  // Fixed fields follow the text's 0 byte. With that byte at start + 40, "RT" is at +41, the
  // version at +43, the size at +45 and the name at +47. The search for the name's end begins at
  // +48, so the name's first byte is not tested. The signature at the start itself is left to the
  // callers, which expect different values there.
  const Memory& m = Mem();
  l.start = start;
  l.textZero = FindZero(start + 4, start + kTextLimit);
  if (!l.textZero) return false;
  if (m.ReadW(l.textZero + 1) != kSigRT) return false;
  if (m.ReadW(l.textZero + 3) < kMinVersion) return false;
  l.size = m.ReadW(l.textZero + 5);
  l.name = l.textZero + 7;
  l.nameZero = FindZero(l.name + 1, start + kTextLimit);
  return l.nameZero != 0;
}

bool EntryTrapAt(uint32_t linear) {
  // The code at the address must decode as a trap, and as the one of the entry routine; a trap of
  // another routine is refused.
  uint8_t routine = 0;
  return DecodeTrap(linear, routine) != nullptr && routine == drvslot::kEntry;
}

int16_t Register(FarPtr driver, uint32_t room) {
  Memory& m = Mem();
  // Interrupt 10h with AH = 0Fh returns the mode in AL and the page in BH. This comes before the
  // checks of the image, so the values are saved even when the driver is refused.
  if (!g_lastModeSaved) {
    g_lastModeSaved = true;
    Registers r;
    r.ax = 0x0F00;
    Intr(0x10, r);
    lastmode__ = r.al();
    lastpage__ = r.bh();
  }
  uint32_t start = driver.Linear();
  if (driver.IsNil() || start + 2 > memmap::kSize || m.ReadW(start) != kSigRT)
    return grInvalidDriver;
  m.WriteW(start, kSigTR);  // a second registration of the same image fails

  // An image off a 16-byte boundary is moved up to the next one: with a start ending in 5 the
  // shift is 11. Its size has to be known first, so the text's end and the second "RT" are checked
  // here ahead of ReadLayout.
  if (start & 15) {
    const uint32_t zero = FindZero(start + 4, start + kTextLimit);
    if (!zero || m.ReadW(zero + 1) != kSigRT) return grInvalidDriver;
    // Rounded up to an even count, so 101 becomes 102.
    const uint32_t size = (uint32_t(m.ReadW(zero + 5)) + 1) & ~1u;
    const uint32_t shift = 16 - (start & 15);
    if (room != kUnknownRoom && size + shift > room) return grInvalidDriver;
    // The size must at least reach past its own word, which ends at zero + 7, and the moved image
    // must still end inside the memory.
    if (size < zero + 7 - start || start + shift + size > memmap::kSize) return grInvalidDriver;
    // Source and target overlap whenever the image is longer than the shift, hence memmove.
    std::memmove(m.Data() + start + shift, m.Data() + start, size);
    start += shift;
    // The skipped bytes are gone from the caller's block, so the later size check runs against
    // what is left.
    if (room != kUnknownRoom) room -= shift;
  }

  ImageLayout l;
  // Read after the move, because the layout holds linear addresses and those from before would
  // point to the old place.
  if (!ReadLayout(start, l)) return grInvalidDriver;
  const uint32_t end = start + l.size;
  if (room != kUnknownRoom && l.size > room) return grInvalidDriver;
  if (end > memmap::kSize) return grInvalidDriver;

  // The mode records up to FFFFh, then the operation table; all of it inside the image.
  const uint32_t first = l.nameZero + 1;
  uint32_t rec = first;
  while (true) {
    // Each step checks that the bytes lie inside the image before reading them, so a list without
    // its FFFFh ends in an error rather than running on. An image with no records at all passes
    // and adds no mode.
    if (rec + 2 > end) return grInvalidDriver;
    if (m.ReadW(rec) == 0xFFFF) break;
    if (rec + vir::kSize > end) return grInvalidDriver;
    rec += vir::kSize;
  }
  const uint32_t table = rec + 2;
  if (table + 2 * drvslot::kCount > end) return grInvalidDriver;
  // Offset 0 marks a slot the driver does not offer, which is allowed except for the entry. Other
  // offsets count from the image start and must leave room for a whole trap. The entry trap has to
  // sit in the entry slot and in no other.
  for (uint16_t s = 0; s < drvslot::kCount; ++s) {
    const uint16_t ofs = m.ReadW(table + 2u * s);
    if (ofs == 0 && s != drvslot::kEntry) continue;
    if (ofs == 0 || uint32_t(ofs) + kTrapSize > l.size) return grInvalidDriver;
    uint8_t routine = 0;
    if (!DecodeTrap(start + ofs, routine) || (s == drvslot::kEntry) != (routine == drvslot::kEntry))
      return grInvalidDriver;
  }

  const FarPtr image = FarPtr::FromLinear(start);
  const FarPtr name = FarPtr::FromLinear(l.name);
  const FarPtr jump = FarPtr::FromLinear(table);
  // Linking starts only after the last check, so a refused image leaves the list as it was. Each
  // record goes to the front: records A and B give B, A, then the older ones, and FindMode meets
  // the latest registration first. The links lie in the image itself, which must therefore stay
  // where it is.
  for (uint32_t r = first; r < rec; r += vir::kSize) {
    const VideoInfoPtr mode(FarPtr::FromLinear(r));
    mode.SetNextmodeptr(DrvInfoTable);
    mode.SetDriverAddr(image);
    mode.SetDriverNamePtr(name);
    mode.SetDriverJumpTable(jump);
    DrvInfoTable = mode;
  }
  return grOk;
}

VideoInfoPtr FindMode(std::string_view name) {
  int n = 0;
  // The counter ends the walk on a damaged list whose links run in a circle; such a search then
  // counts as not found.
  for (VideoInfoPtr m = DrvInfoTable; m && n < kListLimit; m = m.Nextmodeptr(), ++n)
    if (m.ModeName().view() == name) return m;
  return VideoInfoPtr();
}

DriverFilePtr FindDriverFile(std::string_view modename) {
  int n = 0;
  for (DriverFilePtr e = DrvFileTable; e && n < kListLimit; e = e->NextDrvFile, ++n)
    if (e->ModeName.view() == modename) return e;
  return nullptr;
}

// ---- Loading a driver file through DOS ---------------------------------------------------------

// True when a file (not a directory, not a volume label) of that name exists.
bool FileExists(std::string_view path) {
  SearchRec sr{};
  // The mask lets read-only, hidden and system files be found as well.
  FindFirst(path, faReadOnly | faHidden | faSysFile | faArchive, sr);
  return DosError == 0 && (sr.Attr & (faDirectory | faVolumeID)) == 0;
}

int16_t LoadDriverFile(std::string_view filename, std::string_view path) {
  // Only the bare file name is kept: "C:\DRV\GREVGA16.PGI" becomes "GREVGA16.PGI", and a name
  // ending in a separator leaves nothing and is refused.
  std::string name(filename.substr(0, std::min<std::size_t>(filename.size(), 79)));
  const std::size_t cut = name.find_last_of("\\/:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  if (name.empty()) return grFileNotFound;

  // The current directory first, then each directory of the path and of "PATH".
  std::string list(path);
  list += ';';
  list += GetEnv("PATH").view();
  std::string found;
  if (FileExists(name)) found = name;
  // Takes one entry between semicolons per round and stops at the first hit. The list "C:\A;;D:"
  // tries the name under C:\A, skips the empty entry, then tries "D:" plus the name, since no
  // backslash is put behind a colon.
  for (std::size_t from = 0; found.empty() && from <= list.size();) {
    std::size_t semi = list.find(';', from);
    if (semi == std::string::npos) semi = list.size();
    std::string dir = list.substr(from, semi - from);
    from = semi + 1;
    if (dir.empty()) continue;
    if (dir.back() != ':' && dir.back() != '\\') dir += '\\';
    if (FileExists(dir + name)) found = dir + name;
  }
  if (found.empty()) return grFileNotFound;

  FileRec f;
  Assign(f, found);
  const uint8_t mode = FileMode;
  // FileMode 0 makes Reset open the file for reading only, so a write-protected file opens too. It
  // is a global, so the old value goes back before the result is looked at.
  FileMode = 0;
  Reset(f, 1);
  FileMode = mode;
  // IOResult returns the last I/O error and clears it. That is why it is also called after each
  // Close with its value dropped: an error left standing would show up at the next check.
  if (const int e = IOResult()) return int16_t(e);
  const int32_t size = FileSize(f);
  if (const int e = IOResult()) {
    Close(f);
    IOResult();
    return int16_t(e);
  }
  // An image's size is a Word and the block a 16-bit count: larger files are no driver.
  if (size <= 0 || size > 65535 - 32) {
    Close(f);
    IOResult();
    return grInvalidDriver;
  }
  // Asked beforehand, so that a lack of memory gives grNoLoadMem instead of a failed allocation.
  if (MaxAvail() < uint32_t(size) + 32) {
    Close(f);
    IOResult();
    return grNoLoadMem;
  }
  void* block = nullptr;
  // The 32 extra bytes pay for the alignment below, which uses at most 15. The block is kept
  // because registered records and the jump table are used in place.
  CGetMem(block, size + 32);  // stays allocated whatever happens
  const uint32_t lin = LinearOf(block);
  // Rounds up to a 16-byte boundary: an address ending in 5 gets 11 added, one ending in 0 gets
  // none thanks to the outer mask. Register then has no need to move the image.
  const uint32_t into = lin + ((16 - (lin & 15)) & 15);
  BlockRead(f, HostPtr(into), uint16_t(size));
  const int readError = IOResult();
  Close(f);
  IOResult();
  if (readError) return int16_t(readError);
  return RegisterPGIDriver(FarPtr::FromLinear(into), uint32_t(size));
}

uint16_t ActivePageNumber(VideoInfoPtr m) {
  // ActivePage is divided as a byte offset: with 80 bytes per line and Maxy 349 a page takes 28000
  // bytes, so offset 56000 is page 2. A record with 0 bytes per line gives page 0 instead of a
  // division by zero.
  const uint32_t pageBytes = uint32_t(m.BytesPerLine()) * (uint32_t(m.Maxy()) + 1);
  return pageBytes ? uint16_t(m.ActivePage() / pageBytes) : 0;
}

}  // namespace

// ---- Start-up -------------------------------------------------------------------------------

void FastGrphInit() {
  // Puts the globals back to their starting values. Pointers are only forgotten, not freed, so
  // blocks allocated earlier are out of reach afterwards.
  DrvInfoTable = VideoInfoPtr();
  DrvFileTable = nullptr;
  ActivePaneMode = VideoInfoPtr();
  driverentry = NilPtr;
  lastmode__ = 255;
  lastpage__ = 255;
  GraphBufferSize = 8192;
  GraphScanBuffer = nullptr;
  GraphBufferInit = false;
  _vctype = 0;
  _mcsize = 0;
  DefaultModeFont = NilPtr;
  g_lastModeSaved = false;
  ResetDriverStates();
}

void RegisterDriverFileNames() {
  // Only names are noted here; a file is opened when SetGraphicMode is asked for a mode that is
  // not registered yet.
  for (const char* m : {"EGA640x350x16", "VGA640x480x16", "SVGA800x600x16", "TWVGA800x600x16",
                        "TWVGA800x564x16", "TWVGA752x564x16"})
    AddDriverFileName("GREVGA16.PGI", m);
  for (const char* m : {"SVGA640x480x256", "VGA320x200x256", "SVGA800x600x256", "SVGA1024x768x256"})
    AddDriverFileName("GRVGA256.PGI", m);
  AddDriverFileName("GRCGABW.PGI", "CGA640x200x2");
  AddDriverFileName("GRHERCBW.PGI", "HERC720x348x2");
  AddDriverFileName("GRHERCBW.PGI", "HERC720x348x2S");
}

// ---- The registry ---------------------------------------------------------------------------

int16_t RegisterPGIDriver(FarPtr driver) {
  // With the room unknown, the image is held only against the end of the memory, not against the
  // end of its block.
  return Register(driver, kUnknownRoom);
}
int16_t RegisterPGIDriver(FarPtr driver, uint32_t room) {
  return Register(driver, room);
}

void AddDriverFileName(std::string_view filename, std::string_view modename) {
  const PString<20> mode(modename);
  const PString<80> file(filename);
  // The lookup uses the shortened name, the same form that is stored, so a repeated call finds its
  // own entry. A known mode gets the new file name in place; a new one goes to the front of the
  // list.
  DriverFilePtr e = FindDriverFile(mode.view());
  if (e && e->FileName == file) return;
  if (!e) {
    CGetMem(e);
    e->NextDrvFile = DrvFileTable;
    DrvFileTable = e;
  }
  e->ModeName = mode;
  e->FileName = file;
}

int16_t SetGraphicMode(std::string_view modename, std::string_view path) {
  VideoInfoPtr rec = FindMode(modename);
  if (!rec) {
    const DriverFilePtr file = FindDriverFile(modename);
    if (!file) return grFileNotFound;
    const int16_t loaded = LoadDriverFile(file->FileName.view(), path);
    // A result that is not negative does not yet mean the mode is there: the file may hold other
    // modes, and positive I/O error codes pass here too. The second FindMode decides, and
    // grInvalidMode covers both cases.
    if (loaded < 0) return loaded;
    rec = FindMode(modename);
    if (!rec) return grInvalidMode;
  }
  const uint32_t image = rec.DriverAddr().Linear();
  ImageLayout l;
  // The image lies in ordinary memory and may have changed since registration, so it is checked
  // again. A registered image carries "TR", the mark Register left.
  if (Mem().ReadW(image) != kSigTR || !ReadLayout(image, l)) return grInvalidDriver;
  // The first word of the jump table is the entry's offset from the image start.
  const FarPtr entry = FarPtr::FromLinear(image + Mem().ReadW(rec.DriverJumpTable().Linear()));
  if (!EntryTrapAt(entry.Linear())) return grInvalidDriver;
  // Set only after the checks, so a failed call leaves the previous mode selected. The driver
  // calls below come after this and concern the new mode.
  driverentry = entry;
  ActivePaneMode = rec;
  if (_vctype != 0) fgforcechip(_vctype, _mcsize);
  SetVideoTable(rec);
  rec.SetFontTable(DefaultModeFont);
  if (!GraphScanBuffer) AllocateScanBuffer(GraphBufferSize);
  // Needed although AllocateScanBuffer fills in the active record too: when the buffer already
  // exists from an earlier mode, it is not called and the new record would lack the buffer.
  rec.SetGraphBufferPtr(FarOf(GraphScanBuffer));
  rec.SetGraphBufferSize(GraphBufferSize);
  return grOk;
}

int16_t InitVideoMode() {
  if (!ActivePaneMode) return grInvalidMode;
  DriverCall c;
  // A false return from CallDriver counts as success here; otherwise the driver's own result is
  // passed on.
  if (!CallDriver(drvslot::kInitVideoMode, c)) return grOk;
  return int16_t(c.result);
}

void SetVideoTable(VideoInfoPtr mode) {
  DriverCall c;
  c.ptr = mode.Far();
  CallDriver(drvslot::kSetVideoTable, c);
}

void SetXLATTable(const uint8_t* table) {
  DriverCall c;
  c.table = table;
  CallDriver(drvslot::kSetXLATTable, c);
}

void fgforcechip(int16_t chip, int16_t memsize) {
  DriverCall c;
  c.x = chip;
  c.y = memsize;
  CallDriver(drvslot::kfgforcechip, c);
}

void AllocateScanBuffer(uint16_t size) {
  // Must run before GraphBufferSize changes, as the old size is needed for freeing. Size 0 just
  // releases the buffer and leaves a null pointer.
  if (GraphBufferInit && GraphScanBuffer) CFreeMem(GraphScanBuffer, GraphBufferSize);
  GraphScanBuffer = nullptr;
  if (size > 0) CGetMem(GraphScanBuffer, size);
  GraphBufferSize = size;
  // The active record holds its own pointer to the buffer, which would otherwise still name the
  // freed block.
  if (ActivePaneMode) {
    ActivePaneMode.SetGraphBufferPtr(FarOf(GraphScanBuffer));
    ActivePaneMode.SetGraphBufferSize(size);
  }
  GraphBufferInit = true;
}

void ResetLastVideoMode(uint8_t mode, uint8_t page) {
  Registers r;
  // Mode fits in AL and leaves AH 0, the function that sets the mode. The page follows with AH =
  // 05h and has to come second, since setting a mode goes back to page 0.
  r.ax = mode;
  Intr(0x10, r);
  r = Registers();
  r.ax = uint16_t(0x0500 | page);
  Intr(0x10, r);
}

// ---- Drawing primitives -------------------------------------------------------------------

namespace {

DriverCall Rect(int32_t x, int32_t y, int32_t x1, int32_t y1) {
  // Starts from the blank call, so fields a caller does not set keep its defaults. Calls that need
  // only a point pass it as both corners.
  DriverCall c = kBlankCall;
  c.x = x;
  c.y = y;
  c.x1 = x1;
  c.y1 = y1;
  return c;
}

}  // namespace

void FastLine(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color) {
  DriverCall c = Rect(x, y, x1, y1);
  c.color = color;
  CallDriver(drvslot::kFastLine, c);
}

void FastLineIn(int32_t x, int32_t y, int32_t x1, int32_t y1, uint16_t color, int32_t wx,
                int32_t wy, int32_t wx1, int32_t wy1) {
  // The window lies on this function's stack and is valid only during the call.
  const LineWindow window{wx, wy, wx1, wy1};
  DriverCall c = Rect(x, y, x1, y1);
  c.color = color;
  c.window = &window;
  CallDriver(drvslot::kFastLine, c);
}

void Putpixs(uint16_t x, uint16_t y, uint16_t color) {
  DriverCall c = Rect(x, y, x, y);
  c.color = color;
  CallDriver(drvslot::kPutpixs, c);
}

void PaneWrtChar(uint8_t ch, uint16_t x, uint16_t y, uint16_t color, uint16_t bkcolor) {
  DriverCall c = Rect(x, y, x, y);
  c.ch = ch;
  c.color = color;
  c.bkcolor = bkcolor;
  CallDriver(drvslot::kPaneWrtChar, c);
}

void PaneWrtChars(std::span<const uint8_t> codes, std::span<const uint16_t> xs, uint16_t y,
                  uint16_t color, uint16_t bkcolor) {
  // The shorter list decides: five codes with three positions draw three characters. Nothing to
  // draw returns early, because xs[0] is read below.
  const std::size_t n = std::min(codes.size(), xs.size());
  if (n == 0) return;
  DriverCall c = Rect(xs[0], y, xs[0], y);
  c.codes = codes.first(n);
  c.xs = xs.first(n);
  c.color = color;
  c.bkcolor = bkcolor;
  CallDriver(drvslot::kPaneWrtChar, c);
}

void FastBar(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color) {
  if (!ActivePaneMode) return;
  // The slot is used only when the two masked bits say FGNorm; in the other write modes, or when
  // CallDriver returns false, the bar is drawn row by row.
  if ((ActivePaneMode.RmwBits() & 0x18) == FGNorm) {
    DriverCall c = Rect(x, y, x1, y1);
    c.color = color;
    if (CallDriver(drvslot::kFastBar, c)) return;
  }
  const uint16_t mask = ActivePaneMode.PaneFillMask();
  // The line routine works under the fill mask, so it is set to 255 for the rows and put back
  // after them. The row counter is 32 bits wide, so the loop also ends when y1 is 65535.
  ActivePaneMode.SetPaneFillMask(255);
  for (uint32_t row = y; row <= y1; ++row) FastLine(x, uint16_t(row), x1, uint16_t(row), color);
  ActivePaneMode.SetPaneFillMask(mask);
}

void FastPatternBar(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color,
                    const FillPatternType& pattern) {
  if (!ActivePaneMode) return;
  DriverCall c = Rect(x, y, x1, y1);
  c.color = color;
  c.table = pattern.data();
  if (CallDriver(drvslot::kFastPatternBar, c)) return;
  if (y > y1) return;
  // Draw the first band of rows as lines, then double it downwards by copying. Copies only
  // repeat what replaced the screen, so outside FGNorm every row is drawn as a line.
  const VideoInfoPtr m = ActivePaneMode;
  const uint8_t transparency = m.transparency();
  const uint16_t mask = m.PaneFillMask();
  m.Settransparency(255);
  const uint32_t total = uint32_t(y1) - y + 1;
  const bool replace = (m.RmwBits() & 0x18) == FGNorm;
  // Copying starts from eight rows, the height of the pattern. Bars at most eight pixels wide are
  // drawn completely as lines.
  const uint32_t band =
      (!replace || uint32_t(x1) - x + 1 <= 8) ? total : std::min<uint32_t>(8, total);
  for (uint32_t i = 0; i < band; ++i) {
    const uint16_t row = uint16_t(y + i);
    // The pattern row follows the screen row, not the distance from the bar's top, so bars that
    // touch continue the same pattern.
    m.SetPaneFillMask(pattern[row & 7]);
    FastLine(x, row, x1, row, color);
  }
  m.SetPaneFillMask(mask);
  m.Settransparency(transparency);
  const uint16_t page = ActivePageNumber(m);
  // Each round copies what is done so far: 50 rows grow 8, 16, 32, 50, the last copy taking 18.
  // Until then the count is a multiple of 8, so copied rows keep their place in the pattern, and
  // source and target never overlap.
  for (uint32_t done = band; done < total;) {
    const uint32_t n = std::min(done, total - done);
    MoveVideoPixels(x, y, x1, uint16_t(y + n - 1), x, uint16_t(y + done), 0, 0, page, page);
    done += n;
  }
}

void FastRect(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color) {
  if (x == x1 || y == y1) {  // a single line: each pixel still once
    FastLine(x, y, x1, y1, color);
    return;
  }
  // Each side leaves out the corner the side before it has drawn, so under FGXor no pixel is
  // inverted twice and lost. For (0,0)-(2,2) the four lines draw two pixels each, the eight of the
  // border.
  FastLine(uint16_t(x + 1), y, x1, y, color);
  FastLine(x1, uint16_t(y + 1), x1, y1, color);
  FastLine(uint16_t(x1 - 1), y1, x, y1, color);
  FastLine(x, uint16_t(y1 - 1), x, y, color);
}

void XORBox(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color) {
  if (!ActivePaneMode) return;
  // A second call with the same arguments takes the box off again; the caller's write mode is put
  // back each time.
  const uint16_t old = ActivePaneMode.RmwBits();
  ActivePaneMode.SetRmwBits(FGXor);
  FastRect(x, y, x1, y1, color);
  ActivePaneMode.SetRmwBits(old);
}

void xorrubber(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color, int16_t n) {
  for (int i = 0; i < n; ++i) {
    // Computed in int, so x1 - i can go below 0 without wrapping. For (0,0)-(4,4) and n = 5 the
    // boxes are 0..4, 1..3 and 2..2; at i = 3 the test 3 > 1 stops.
    if (x + i > x1 - i || y + i > y1 - i) break;  // the insets have met
    XORBox(uint16_t(x + i), uint16_t(y + i), uint16_t(x1 - i), uint16_t(y1 - i), color);
  }
}

void MoveVideoPixels(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t dx, uint16_t dy,
                     int16_t rows, int16_t cols, uint16_t from, uint16_t to) {
  DriverCall c = Rect(x, y, x1, y1);
  c.dx = dx;
  c.dy = dy;
  c.rows = rows;
  c.cols = cols;
  c.from = from;
  c.to = to;
  CallDriver(drvslot::kMoveVideoPixels, c);
}

void FastScrollUp(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, int16_t n) {
  if (!ActivePaneMode) return;
  const uint16_t page = ActivePageNumber(ActivePaneMode);
  // The rectangle is moved onto its own place on one page, and the sign of the row count gives the
  // direction: n here, -n in FastScrollDown.
  MoveVideoPixels(x, y, x1, y1, x, y, n, 0, page, page);
}

void FastScrollDown(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, int16_t n) {
  if (!ActivePaneMode) return;
  const uint16_t page = ActivePageNumber(ActivePaneMode);
  MoveVideoPixels(x, y, x1, y1, x, y, int16_t(-n), 0, page, page);
}

int32_t BigImageSize(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  DriverCall c = Rect(x, y, x1, y1);
  // A size of 0 means no answer: PartImage then returns an empty block and WholeImage refuses the
  // image.
  return CallDriver(drvslot::kBigImageSize, c) ? c.result : 0;
}

void GetBitI(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<uint8_t> buf) {
  DriverCall c = Rect(x, y, x1, y1);
  c.dst = buf;
  CallDriver(drvslot::kGetBitI, c);
}

void Putbiti(uint16_t x, uint16_t y, std::span<const uint8_t> buf, uint16_t mode) {
  DriverCall c = Rect(x, y, x, y);
  c.src = buf;
  c.op = mode;
  CallDriver(drvslot::kPutbiti, c);
}

void ExtractIMG(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<uint8_t> dst,
                std::span<const uint8_t> src) {
  DriverCall c = Rect(x, y, x1, y1);
  c.dst = dst;
  c.src = src;
  CallDriver(drvslot::kExtractIMG, c);
}

void OverlayIMG(uint16_t x, uint16_t y, std::span<const uint8_t> src, std::span<uint8_t> dst) {
  DriverCall c = Rect(x, y, x, y);
  c.dst = dst;
  c.src = src;
  CallDriver(drvslot::kOverlayIMG, c);
}

// A driver without the part slots gets the same result through a whole image of the part,
// the part first cut to its source (an image, or the screen), as the slots cut it.
namespace {
std::vector<uint8_t> PartImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  const int32_t size = BigImageSize(x, y, x1, y1);
  return std::vector<uint8_t>(std::size_t(std::max(size, 0)));
}

// The part cut to a source of w x h pixels; false when nothing of it is left.
bool CutPart(uint16_t x, uint16_t y, uint16_t& x1, uint16_t& y1, uint32_t w, uint32_t h) {
  // Only the far corner is pulled in, so the target position that belongs to x, y stays right:
  // columns 10..50 of a 32 pixel wide source become 10..31. A width or height of 0 fails here,
  // before w - 1 could wrap.
  if (x > x1 || y > y1 || x >= w || y >= h) return false;
  x1 = uint16_t(std::min<uint32_t>(x1, w - 1));
  y1 = uint16_t(std::min<uint32_t>(y1, h - 1));
  return true;
}

// An image's width and height from its header (rows, bytes per row, mask of the last byte).
bool ImageExtent(std::span<const uint8_t> img, uint32_t& w, uint32_t& h) {
  // Words are stored low byte first. The width comes from the full bytes plus the leading ones of
  // the mask: 3 bytes per row and mask E0h give 2 * 8 + 3 = 19. A mask without a leading one
  // counts as a full byte.
  if (img.size() < 6) return false;
  h = uint32_t(img[0] | (img[1] << 8));
  const uint32_t bpr = uint32_t(img[2] | (img[3] << 8));
  int ones = 0;
  while (ones < 8 && (img[4] & (0x80 >> ones))) ++ones;
  w = bpr == 0 ? 0 : (bpr - 1) * 8 + uint32_t(ones == 0 ? 8 : ones);
  return w > 0 && h > 0;
}

// An image's extent from its header, when the block holds all the bytes the header claims.
bool WholeImage(std::span<const uint8_t> img, uint32_t& w, uint32_t& h) {
  if (!ImageExtent(img, w, h)) return false;
  // The driver is asked how many bytes such an image takes, so without an answer from it no image
  // counts as whole.
  const int32_t need = BigImageSize(0, 0, uint16_t(w - 1), uint16_t(h - 1));
  return need > 0 && img.size() >= std::size_t(need);
}
}  // namespace

void CopyIMG(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<const uint8_t> src,
             uint16_t dx, uint16_t dy, std::span<uint8_t> dst) {
  DriverCall c = Rect(x, y, x1, y1);
  c.dx = dx;
  c.dy = dy;
  c.dst = dst;
  c.src = src;
  uint32_t w = 0, h = 0;
  // The conditions run in this order: the driver first, with the uncut corners already in c, and
  // the cut of x1 and y1 only when it declines.
  if (CallDriver(drvslot::kCopyIMG, c) || !ImageExtent(src, w, h) || !CutPart(x, y, x1, y1, w, h))
    return;
  std::vector<uint8_t> part = PartImage(x, y, x1, y1);
  // The part is read out completely before dst is written, so on this path both may be the same
  // image.
  ExtractIMG(x, y, x1, y1, part, src);
  OverlayIMG(dx, dy, part, dst);
}

void GetIMGPart(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t dx, uint16_t dy,
                std::span<uint8_t> dst) {
  DriverCall c = Rect(x, y, x1, y1);
  c.dx = dx;
  c.dy = dy;
  c.dst = dst;
  // The test of ActivePaneMode has to stand before CutPart, whose arguments read the screen size
  // from it.
  if (CallDriver(drvslot::kGetIMGPart, c) || !ActivePaneMode ||
      !CutPart(x, y, x1, y1, ActivePaneMode.Maxx() + 1u, ActivePaneMode.Maxy() + 1u))
    return;
  std::vector<uint8_t> part = PartImage(x, y, x1, y1);
  GetBitI(x, y, x1, y1, part);
  OverlayIMG(dx, dy, part, dst);
}

void PutIMGPart(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<const uint8_t> src,
                uint16_t dx, uint16_t dy) {
  DriverCall c = Rect(x, y, x1, y1);
  c.dx = dx;
  c.dy = dy;
  c.src = src;
  uint32_t w = 0, h = 0;
  if (CallDriver(drvslot::kPutIMGPart, c) || !ImageExtent(src, w, h) ||
      !CutPart(x, y, x1, y1, w, h))
    return;
  std::vector<uint8_t> part = PartImage(x, y, x1, y1);
  ExtractIMG(x, y, x1, y1, part, src);
  Putbiti(dx, dy, part, FGNorm);
}

void CycleIMG(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<uint8_t> a,
              uint16_t bx, uint16_t by, std::span<uint8_t> b, uint16_t cx, uint16_t cy,
              std::span<uint8_t> c) {
  const CycleImages more{b, c, cx, cy, {}};
  DriverCall call = Rect(x, y, x1, y1);
  call.dx = bx;
  call.dy = by;
  call.dst = a;
  call.cycle = &more;
  if (CallDriver(drvslot::kCycleIMG, call) || !ActivePaneMode) return;
  // Without the slot: the part cut to all three, c's part kept aside, then b's into c, a's
  // into b and the kept part into a. An image shorter than its header claims takes nothing.
  uint32_t aw = 0, ah = 0, bw = 0, bh = 0, cw = 0, ch = 0;
  // All three are checked before the first write, so one short image leaves the others unchanged
  // too.
  if (!WholeImage(a, aw, ah) || !WholeImage(b, bw, bh) || !WholeImage(c, cw, ch)) return;
  // Signed 64-bit values let a start beyond an image come out as 0 or less instead of wrapping.
  // With x 10..29, a wide enough a and c, and bx 20 in a b of width 32, the terms 20 and 12 give w
  // = 12.
  const int64_t w = std::min({int64_t(x1) - x + 1, int64_t(aw) - x, int64_t(bw) - bx,
                              int64_t(cw) - cx});
  const int64_t h = std::min({int64_t(y1) - y + 1, int64_t(ah) - y, int64_t(bh) - by,
                              int64_t(ch) - cy});
  if (w <= 0 || h <= 0) return;
  x1 = uint16_t(x + w - 1);
  y1 = uint16_t(y + h - 1);
  std::vector<uint8_t> kept = PartImage(x, y, x1, y1);
  // Any other order would overwrite pixels still to be read: c's before they are kept, or b's
  // before they have gone to c.
  ExtractIMG(cx, cy, uint16_t(cx + w - 1), uint16_t(cy + h - 1), kept, c);
  CopyIMG(bx, by, uint16_t(bx + w - 1), uint16_t(by + h - 1), b, cx, cy, c);
  CopyIMG(x, y, x1, y1, a, bx, by, b);
  OverlayIMG(x, y, kept, a);
}

void CycleIMGParts(std::span<uint8_t> a, std::span<uint8_t> b, std::span<const CyclePart> parts) {
  if (parts.empty()) return;
  CycleImages more{b, {}, 0, 0, parts};
  DriverCall call;
  call.dst = a;
  call.cycle = &more;
  if (CallDriver(drvslot::kCycleIMG, call)) return;
  // Without the slot: each part on its own, through CycleIMG's fallback.
  for (const CyclePart& p : parts) CycleIMG(p.x, p.y, p.x1, p.y1, a, p.bx, p.by, b, p.cx, p.cy, p.c);
}

void SwapScreenIMG(uint16_t x, uint16_t y, std::span<uint8_t> img, std::span<const ImagePart> keep) {
  const ImageSwaps more{keep, {}};
  DriverCall call = Rect(x, y, x, y);
  call.dst = img;
  call.swaps = &more;
  uint32_t w = 0, h = 0;
  if (CallDriver(drvslot::kSwapScreenIMG, call) || !ActivePaneMode || !WholeImage(img, w, h))
    return;
  // Without the slot: the screen's pixels read over a copy of the image (so that what lies
  // off the screen stays the image's), the kept rectangles given back to each side, then the
  // image put on the screen and the screen's pixels into the image.
  const uint16_t x1 = uint16_t(std::min<uint32_t>(x + w - 1, 0xFFFF));
  const uint16_t y1 = uint16_t(std::min<uint32_t>(y + h - 1, 0xFFFF));
  std::vector<uint8_t> screen(img.begin(), img.end()), put(img.begin(), img.end());
  GetIMGPart(x, y, x1, y1, 0, 0, screen);
  // This loop must come before the next one. It copies the screen's own pixels into the image to
  // be put, so the screen keeps them; the next loop then overwrites those same places in the
  // screen copy with the image's pixels.
  for (const ImagePart& k : keep) CopyIMG(k.x, k.y, k.x1, k.y1, screen, k.x, k.y, put);
  for (const ImagePart& k : keep) CopyIMG(k.x, k.y, k.x1, k.y1, img, k.x, k.y, screen);
  Putbiti(x, y, put, FGNorm);
  std::copy(screen.begin(), screen.end(), img.begin());
}

void SwapIMGParts(std::span<uint8_t> a, std::span<const SwapPart> parts) {
  if (parts.empty()) return;
  const ImageSwaps more{{}, parts};
  DriverCall call = kBlankCall;
  call.dst = a;
  call.swaps = &more;
  uint32_t aw = 0, ah = 0;
  if (CallDriver(drvslot::kSwapIMGParts, call) || !ActivePaneMode || !WholeImage(a, aw, ah))
    return;
  // Without the slot: each part cut to both images, c's part kept aside, a's copied into c and
  // the kept part into a.
  for (const SwapPart& p : parts) {
    uint32_t cw = 0, ch = 0;
    // One short image drops only its own part; the others are still exchanged.
    if (!WholeImage(p.c, cw, ch)) continue;
    const int64_t w = std::min({int64_t(p.x1) - p.x + 1, int64_t(aw) - p.x, int64_t(cw) - p.cx});
    const int64_t h = std::min({int64_t(p.y1) - p.y + 1, int64_t(ah) - p.y, int64_t(ch) - p.cy});
    if (w <= 0 || h <= 0) continue;
    const uint16_t x1 = uint16_t(p.x + w - 1), y1 = uint16_t(p.y + h - 1);
    std::vector<uint8_t> kept = PartImage(p.x, p.y, x1, y1);
    // c's pixels are set aside before a's are copied over them. The cut makes both rectangles w x
    // h, so one block fits either side.
    ExtractIMG(p.cx, p.cy, uint16_t(p.cx + w - 1), uint16_t(p.cy + h - 1), kept, p.c);
    CopyIMG(p.x, p.y, x1, y1, a, p.cx, p.cy, p.c);
    OverlayIMG(p.x, p.y, kept, a);
  }
}

void MCursorOn(int16_t x, int16_t y) {
  DriverCall c = Rect(x, y, x, y);
  CallDriver(drvslot::kMCursorOn, c);
}

void MCursorOff() {
  DriverCall c = kBlankCall;
  CallDriver(drvslot::kMCursorOff, c);
}

void MSetPos(int16_t x, int16_t y) {
  DriverCall c = Rect(x, y, x, y);
  CallDriver(drvslot::kMSetPos, c);
}

namespace {

// Walks the records of a picture, never past its L bytes nor past the block.
template <class Visit>
void WalkPicture(std::span<const uint8_t> pict, uint16_t color, Visit visit) {
  if (pict.size() < 2) return;
  // The picture starts with its length, low byte first, not counting those two bytes. A length
  // larger than the block is cut to what is there.
  const std::size_t length = std::min<std::size_t>(pict[0] | (pict[1] << 8), pict.size() - 2);
  const uint8_t* d = pict.data() + 2;
  uint16_t current = color;
  std::size_t i = 0;
  while (i + 2 <= length) {
    const uint8_t b1 = d[i], b2 = d[i + 1];
    i += 2;
    // High bits announce extra bytes, the color before the end column. The record 83h 82h 04h 0Ah
    // is a line in row 2 from column 3 to 10 in color 4. The color holds for later records until
    // another color byte, and 0 returns to the caller's color. A record cut off by the end is not
    // visited.
    if (b2 & 0x80) {
      if (i >= length) return;
      const uint8_t cb = d[i++];
      current = cb ? cb : color;
    }
    const int col = b1 & 0x7F, row = b2 & 0x7F;
    if (b1 & 0x80) {
      if (i >= length) return;
      visit(col, row, int(d[i++]), current);
    } else {
      visit(col, row, -1, current);
    }
  }
}

}  // namespace

void Putpict(uint16_t x, uint16_t y, std::span<const uint8_t> pict, uint16_t color) {
  if (!ActivePaneMode) return;
  // Clipping is switched off for the picture and set back to what it was afterwards.
  const bool clipped = ActivePaneMode.clipped();
  ActivePaneMode.Setclipped(false);
  WalkPicture(pict, color, [&](int col, int row, int last, uint16_t c) {
    // Columns and rows count from 1, so column 1, row 1 falls exactly on x, y. A last of -1 marks
    // a single pixel.
    const uint16_t px = uint16_t(x + col - 1), py = uint16_t(y + row - 1);
    if (last < 0)
      Putpixs(px, py, c);
    else
      FastLine(px, py, uint16_t(x + last - 1), py, c);
  });
  ActivePaneMode.Setclipped(clipped);
}

void PictSize(uint16_t& w, uint16_t& h, std::span<const uint8_t> pict) {
  int mw = 0, mh = 0;
  WalkPicture(pict, 0, [&](int col, int row, int last, uint16_t) {
    // Since counting starts at 1, the largest column and row are the size itself. The -1 of single
    // pixels never wins against 0, and an empty picture gives 0 by 0.
    mw = std::max({mw, col, last});
    mh = std::max(mh, row);
  });
  w = uint16_t(mw);
  h = uint16_t(mh);
}

bool OverLapArea(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t xx, uint16_t yy,
                 uint16_t xx1, uint16_t yy1, uint16_t& ox, uint16_t& oy, uint16_t& ox1,
                 uint16_t& oy1) {
  // Edges are included, so x1 = 10 and xx = 10 share column 10. On false the outputs stay
  // untouched, and as the inputs are copies, a caller may pass the same variables for both.
  if (x > xx1 || xx > x1 || y > yy1 || yy > y1) return false;
  ox = std::max(x, xx);
  oy = std::max(y, yy);
  ox1 = std::min(x1, xx1);
  oy1 = std::min(y1, yy1);
  return true;
}

void SwapBytes(void* a, void* b, int32_t count) {
  if (count <= 0 || a == b) return;
  auto* p = static_cast<uint8_t*>(a);
  auto* q = static_cast<uint8_t*>(b);
  const std::size_t n = std::size_t(count);
  // memcpy must not be given overlapping blocks, so these are swapped byte by byte from the front.
  // With "ABC", b one byte behind a and count 2, the result is "BCA": the first byte travels to
  // the end.
  const bool overlap = p < q + n && q < p + n;
  if (overlap) {
    for (std::size_t i = 0; i < n; ++i) std::swap(p[i], q[i]);
    return;
  }
  uint8_t tmp[512];
  for (std::size_t done = 0; done < n;) {
    // Works through a small stack buffer, so no memory is allocated: 1200 bytes go as 512, 512 and
    // 176.
    const std::size_t k = std::min(sizeof tmp, n - done);
    std::memcpy(tmp, p + done, k);
    std::memcpy(p + done, q + done, k);
    std::memcpy(q + done, tmp, k);
    done += k;
  }
}

}  // namespace pane
