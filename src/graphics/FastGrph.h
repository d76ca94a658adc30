// FastGrph: the graphics device as the toolkit sees it. The registry of display drivers and
// their modes (RegisterPGIDriver, AddDriverFileName, SetGraphicMode, InitVideoMode), the mode
// record `VideoInfoRec` of the active mode (read and written byte by byte in the driver image
// through `VideoInfoPtr`), and the drawing primitives, each reached through its slot in the
// active driver's operation table with the fallback that runs when the slot is empty.
// Coordinates are absolute screen pixels; rectangles include both corners.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/Memory.h"
#include "platform/core/PString.h"

namespace pane {

// ---- Result codes ---------------------------------------------------------------------------
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grNoLoadMem = -5;
constexpr int16_t grNoScanMem = -6;
constexpr int16_t grNoFloodMem = -7;
constexpr int16_t grFontNotFound = -8;
constexpr int16_t grNoFontMem = -9;
constexpr int16_t grInvalidMode = -10;
constexpr int16_t grError = -11;
constexpr int16_t grIOerror = -12;
constexpr int16_t grInvalidFont = -13;
constexpr int16_t grInvalidFontNum = -14;

// ---- Write modes (RmwBits) and the image put mode FGNot ---------------------------------------
constexpr uint16_t FGNorm = 0;
constexpr uint16_t FGAnd = 8;
constexpr uint16_t FGOr = 16;
constexpr uint16_t FGXor = 24;
constexpr uint16_t FGNot = 128;

// ---- Extended VGA chip types for fgforcechip ------------------------------------------------
constexpr int16_t _CHIP_CIRRUS = 1, _CHIP_EVEREX = 2, _CHIP_PARADISE = 3, _CHIP_TSENG = 4,
                  _CHIP_TRIDENT = 5, _CHIP_T8900 = 6, _CHIP_ATIVGA = 7, _CHIP_AHEADA = 8,
                  _CHIP_AHEADB = 9, _CHIP_OAKTECH = 10, _CHIP_VIDEO7 = 11, _CHIP_CHIPSTECH = 12,
                  _CHIP_TSENG4 = 13, _CHIP_GENOA = 14, _CHIP_NCR = 15, _CHIP_COMPAQ = 16,
                  _CHIP_VESA = 17, _CHIP_ACUMOS = 18, _CHIP_PS2VGA = 19;

// ---- Operation slots of a driver's operation table -------------------------------------------
namespace drvslot {
constexpr uint16_t kEntry = 0;
constexpr uint16_t kInitVideoMode = 1;
constexpr uint16_t kSetXLATTable = 2;
constexpr uint16_t kSetVideoTable = 3;
constexpr uint16_t kBigImageSize = 5;
constexpr uint16_t kCycleIMG = 4;
constexpr uint16_t kFastLine = 6;
constexpr uint16_t kSwapScreenIMG = 7;
constexpr uint16_t kPutpixs = 8;
constexpr uint16_t kSwapIMGParts = 9;
constexpr uint16_t kGetBitI = 10;
constexpr uint16_t kPutbiti = 11;
constexpr uint16_t kExtractIMG = 12;
constexpr uint16_t kOverlayIMG = 13;
constexpr uint16_t kCopyIMG = 14;
constexpr uint16_t kPaneWrtChar = 15;
constexpr uint16_t kMCursorOff = 16;
constexpr uint16_t kMCursorOn = 17;
constexpr uint16_t kMSetPos = 18;
constexpr uint16_t kMoveVideoPixels = 19;
constexpr uint16_t kGetIMGPart = 20;
constexpr uint16_t kPutIMGPart = 21;
constexpr uint16_t kFastBar = 22;
constexpr uint16_t kFastPatternBar = 23;
constexpr uint16_t kfgforcechip = 25;
constexpr uint16_t kCount = 26;  // words in an operation table
}  // namespace drvslot

// ---- The mode record ------------------------------------------------------------------------
// Byte offsets of the fields of a VideoInfoRec (102 bytes, packed, little-endian; pointers are
// four-byte far pointers, offset word first).
namespace vir {
constexpr uint16_t kModeName = 0;  // string[21]
constexpr uint16_t kModeNumber = 22;
constexpr uint16_t kMaxx = 24;
constexpr uint16_t kMaxy = 26;
constexpr uint16_t kStdChrWidth = 28;
constexpr uint16_t kStdChrHeight = 30;
constexpr uint16_t kMaxColor = 32;
constexpr uint16_t kMaxPages = 34;
constexpr uint16_t kMaxPalette = 36;
constexpr uint16_t kActivePage = 38;
constexpr uint16_t kScreenSeg = 40;
constexpr uint16_t kBytesPerLine = 42;
constexpr uint16_t kaspectx = 44;
constexpr uint16_t kaspecty = 46;
constexpr uint16_t kDriverAddr = 48;
constexpr uint16_t kDriverNamePtr = 52;
constexpr uint16_t kDriverJumpTable = 56;
constexpr uint16_t kGraphBufferPtr = 60;
constexpr uint16_t kGraphBufferSize = 64;
constexpr uint16_t kRmwBits = 66;
constexpr uint16_t ktransparency = 68;
constexpr uint16_t kJagged = 69;
constexpr uint16_t kFontTable = 70;
constexpr uint16_t kEGApaletteflag = 74;
constexpr uint16_t kRGBpaletteflag = 75;
constexpr uint16_t kproportionalfont = 76;
constexpr uint16_t kPaneFillMask = 77;
constexpr uint16_t kwminx = 79;
constexpr uint16_t kwminy = 81;
constexpr uint16_t kwmaxx = 83;
constexpr uint16_t kwmaxy = 85;
constexpr uint16_t kclipped = 87;
constexpr uint16_t kMouseColor = 88;
constexpr uint16_t kMouseHotSpot_XOFS = 90;
constexpr uint16_t kMouseHotSpot_YOFS = 92;
constexpr uint16_t kMouseMask = 94;
constexpr uint16_t kNextmodeptr = 98;
constexpr uint16_t kSize = 102;
}  // namespace vir

// A pointer to a VideoInfoRec in machine memory with an accessor for each field. Copies are
// cheap; the record itself lives in its driver's image.
class VideoInfoPtr {
 public:
  constexpr VideoInfoPtr() = default;
  constexpr explicit VideoInfoPtr(FarPtr at) : at_(at) {}

  constexpr FarPtr Far() const { return at_; }
  constexpr bool IsNil() const { return at_.IsNil(); }
  constexpr explicit operator bool() const { return !at_.IsNil(); }
  friend constexpr bool operator==(VideoInfoPtr a, VideoInfoPtr b) {
    return a.at_.Linear() == b.at_.Linear() && a.at_.IsNil() == b.at_.IsNil();
  }

  PString<21> ModeName() const;
  void SetModeName(std::string_view name) const;

  // The fields, a getter and a setter each (kept one to a line).
  // clang-format off
#define PANE_VI_WORD(Name)                                               \
  uint16_t Name() const { return W(vir::k##Name); }                     \
  void Set##Name(uint16_t v) const { SetW(vir::k##Name, v); }
#define PANE_VI_BOOL(Name)                                               \
  bool Name() const { return B(vir::k##Name) != 0; }                    \
  void Set##Name(bool v) const { SetB(vir::k##Name, v ? 1 : 0); }
#define PANE_VI_PTR(Name)                                                \
  FarPtr Name() const { return P(vir::k##Name); }                       \
  void Set##Name(FarPtr v) const { SetP(vir::k##Name, v); }

  int16_t ModeNumber() const { return int16_t(W(vir::kModeNumber)); }
  void SetModeNumber(int16_t v) const { SetW(vir::kModeNumber, uint16_t(v)); }
  PANE_VI_WORD(Maxx)
  PANE_VI_WORD(Maxy)
  PANE_VI_WORD(StdChrWidth)
  PANE_VI_WORD(StdChrHeight)
  PANE_VI_WORD(MaxColor)
  PANE_VI_WORD(MaxPages)
  PANE_VI_WORD(MaxPalette)
  PANE_VI_WORD(ActivePage)
  PANE_VI_WORD(ScreenSeg)
  PANE_VI_WORD(BytesPerLine)
  PANE_VI_WORD(aspectx)
  PANE_VI_WORD(aspecty)
  PANE_VI_PTR(DriverAddr)
  PANE_VI_PTR(DriverNamePtr)
  PANE_VI_PTR(DriverJumpTable)
  PANE_VI_PTR(GraphBufferPtr)
  PANE_VI_WORD(GraphBufferSize)
  PANE_VI_WORD(RmwBits)
  uint8_t transparency() const { return B(vir::ktransparency); }
  void Settransparency(uint8_t v) const { SetB(vir::ktransparency, v); }
  PANE_VI_BOOL(Jagged)
  PANE_VI_PTR(FontTable)
  PANE_VI_BOOL(EGApaletteflag)
  PANE_VI_BOOL(RGBpaletteflag)
  PANE_VI_BOOL(proportionalfont)
  PANE_VI_WORD(PaneFillMask)
  PANE_VI_WORD(wminx)
  PANE_VI_WORD(wminy)
  PANE_VI_WORD(wmaxx)
  PANE_VI_WORD(wmaxy)
  PANE_VI_BOOL(clipped)
  PANE_VI_WORD(MouseColor)
  PANE_VI_WORD(MouseHotSpot_XOFS)
  PANE_VI_WORD(MouseHotSpot_YOFS)
  PANE_VI_PTR(MouseMask)
  VideoInfoPtr Nextmodeptr() const { return VideoInfoPtr(P(vir::kNextmodeptr)); }
  void SetNextmodeptr(VideoInfoPtr v) const { SetP(vir::kNextmodeptr, v.Far()); }

#undef PANE_VI_WORD
#undef PANE_VI_BOOL
#undef PANE_VI_PTR
  // clang-format on

  // Raw byte access at a field offset (for copying a record as it lies in the image). Inline:
  // every primitive reads several fields, and the record is the program's memory, so each
  // read goes to the machine's bytes (the program may change a field at any time).
  uint8_t B(uint16_t ofs) const { return Mem().ReadB(at_.Linear() + ofs); }
  void SetB(uint16_t ofs, uint8_t v) const { Mem().WriteB(at_.Linear() + ofs, v); }
  uint16_t W(uint16_t ofs) const { return Mem().ReadW(at_.Linear() + ofs); }
  void SetW(uint16_t ofs, uint16_t v) const { Mem().WriteW(at_.Linear() + ofs, v); }
  FarPtr P(uint16_t ofs) const { return FarPtr::Unpack(Mem().ReadD(at_.Linear() + ofs)); }
  void SetP(uint16_t ofs, FarPtr v) const { Mem().WriteD(at_.Linear() + ofs, v.Packed()); }

 private:
  FarPtr at_;
};

// ---- The registry ---------------------------------------------------------------------------
// A driver file that serves a mode not registered yet.
struct DriverFileTable {
  DriverFileTable* NextDrvFile;
  PString<20> ModeName;
  PString<80> FileName;
};
using DriverFilePtr = DriverFileTable*;

extern VideoInfoPtr DrvInfoTable;       // every registered mode, newest driver first
extern DriverFilePtr DrvFileTable;      // driver files by mode name, newest first
extern VideoInfoPtr ActivePaneMode;     // the selected mode; nil until SetGraphicMode succeeds
extern FarPtr driverentry;              // the selected mode's driver entry
extern uint8_t lastmode__, lastpage__;  // video mode and page found at the first registration
extern uint16_t GraphBufferSize;        // size of the driver's scratch buffer (8192)
extern void* GraphScanBuffer;           // the scratch buffer, nullptr until allocated
extern bool GraphBufferInit;
extern int16_t _vctype, _mcsize;  // forced extended-VGA chip and memory size (0: detect)
// The font a freshly selected mode starts with (F8x8bold). The font unit sets it at its
// start-up, since the font blocks are its own; nil until then.
extern FarPtr DefaultModeFont;

// Unit start-up: every global above to its initial value (and the drivers' own state).
void FastGrphInit();
// Fills the driver file table with the driver files of the known modes (toolkit start-up).
void RegisterDriverFileNames();

// Registers a driver image: 0, or grInvalidDriver when the image fails its checks. The first
// call also saves the current video mode and page. The image's provider keeps 16 spare bytes
// behind it (the image may be moved up to a 16-byte boundary). `room`, where known, is how
// many bytes from `driver` on belong to the caller (image and spare bytes); an image whose
// size or structures do not fit in it is refused.
int16_t RegisterPGIDriver(FarPtr driver);
int16_t RegisterPGIDriver(FarPtr driver, uint32_t room);
void AddDriverFileName(std::string_view filename, std::string_view modename);
// Selects a mode, loading its driver file (searched in path, then along "PATH") when the
// mode is not registered yet. Does not switch the display.
int16_t SetGraphicMode(std::string_view modename, std::string_view path);
int16_t InitVideoMode();
void SetVideoTable(VideoInfoPtr mode);
// The two-colour translation table (16 bytes, copied by the driver), nullptr for none.
void SetXLATTable(const uint8_t* table);
void fgforcechip(int16_t chip, int16_t memsize);
void AllocateScanBuffer(uint16_t size);
void ResetLastVideoMode(uint8_t mode, uint8_t page);

// ---- Drawing primitives -------------------------------------------------------------------
using FillPatternType = std::array<uint8_t, 8>;

void FastLine(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color);
// The pixels of the line from (x, y) to (x1, y1), as FastLine draws it whole (the end points
// may lie anywhere), that lie inside the window (wx, wy)-(wx1, wy1): a line drawn through a
// window and again without one shows no jog at the window's edge.
void FastLineIn(int32_t x, int32_t y, int32_t x1, int32_t y1, uint16_t color, int32_t wx,
                int32_t wy, int32_t wx1, int32_t wy1);
void Putpixs(uint16_t x, uint16_t y, uint16_t color);
void PaneWrtChar(uint8_t c, uint16_t x, uint16_t y, uint16_t color, uint16_t bkcolor);
// Draws codes[i] with its cell's upper left corner at (xs[i], y) for every i in turn, each as
// PaneWrtChar draws it, through one entry into the driver's PaneWrtChar slot for the run
// (the shorter of the two spans counts).
void PaneWrtChars(std::span<const uint8_t> codes, std::span<const uint16_t> xs, uint16_t y,
                  uint16_t color, uint16_t bkcolor);
void FastBar(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color);
void FastPatternBar(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color,
                    const FillPatternType& pattern);
void FastRect(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color);
void XORBox(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color);
void xorrubber(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t color, int16_t n);
// Copies the rectangle from page `from` to page `to`, upper left at (dx, dy). rows > 0 drops
// the rectangle's first rows (content moves up), rows < 0 its last rows (content moves down);
// cols > 0 moves the content right by cols columns, cols < 0 left. Overlapping moves inside
// one page keep their pixels intact.
void MoveVideoPixels(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t dx, uint16_t dy,
                     int16_t rows, int16_t cols, uint16_t from, uint16_t to);
void FastScrollUp(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, int16_t n);
void FastScrollDown(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, int16_t n);

// Image blocks: BigImageSize bytes; GetBitI fills one, Putbiti draws one. The spans bound
// every access: nothing is read or written outside them.
int32_t BigImageSize(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void GetBitI(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<uint8_t> buf);
void Putbiti(uint16_t x, uint16_t y, std::span<const uint8_t> buf, uint16_t mode);
void ExtractIMG(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<uint8_t> dst,
                std::span<const uint8_t> src);
void OverlayIMG(uint16_t x, uint16_t y, std::span<const uint8_t> src, std::span<uint8_t> dst);
// Parts of images without a whole image in between, each copying and cut to both sides (what
// lies outside an image or the screen is neither read nor written):
// the part (x, y)-(x1, y1) of src, relative to src, into dst with its corner at (dx, dy) of dst;
void CopyIMG(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<const uint8_t> src,
             uint16_t dx, uint16_t dy, std::span<uint8_t> dst);
// the screen rectangle (x, y)-(x1, y1) into dst with its corner at (dx, dy) of dst;
void GetIMGPart(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t dx, uint16_t dy,
                std::span<uint8_t> dst);
// the part (x, y)-(x1, y1) of src onto the screen with its corner at (dx, dy).
void PutIMGPart(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<const uint8_t> src,
                uint16_t dx, uint16_t dy);

// The part (x, y)-(x1, y1) of image a, relative to a, and the parts of the same size with
// their corners at (bx, by) of image b and at (cx, cy) of image c, cycled in one pass: b
// takes a's pixels, c takes b's, a takes c's. The part is cut to all three images; what lies
// outside any of them is neither read nor written. The three are different blocks.
void CycleIMG(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, std::span<uint8_t> a,
              uint16_t bx, uint16_t by, std::span<uint8_t> b, uint16_t cx, uint16_t cy,
              std::span<uint8_t> c);

// Many such cycles between the same two images a and b in one call, each part with its own
// third image: the part (x, y)-(x1, y1) of a, its corner at (bx, by) of b and at (cx, cy) of
// c. The parts' rectangles in a and in b do not overlap one another; each is cut to its three
// images as CycleIMG's part is.
struct CyclePart {
  uint16_t x = 0, y = 0, x1 = 0, y1 = 0, bx = 0, by = 0;
  std::span<uint8_t> c;
  uint16_t cx = 0, cy = 0;
};
void CycleIMGParts(std::span<uint8_t> a, std::span<uint8_t> b, std::span<const CyclePart> parts);

// A rectangle of an image, relative to the image, both corners included.
struct ImagePart {
  uint16_t x = 0, y = 0, x1 = 0, y1 = 0;
};

// The screen rectangle with its corner at (x, y) and the size of img exchanged with img in one
// pass: the screen takes the image's pixels and the image the screen's, except under the
// rectangles of keep, where both keep their own. What lies off the screen stays in the image.
void SwapScreenIMG(uint16_t x, uint16_t y, std::span<uint8_t> img, std::span<const ImagePart> keep);

// Parts of image a exchanged with parts of the same size of other images: the part
// (x, y)-(x1, y1) of a, relative to a, with the part at (cx, cy) of c, cut to both images
// (what lies outside either is neither read nor written). The parts' rectangles in a do not
// overlap one another, and no c is a.
struct SwapPart {
  uint16_t x = 0, y = 0, x1 = 0, y1 = 0;
  std::span<uint8_t> c;
  uint16_t cx = 0, cy = 0;
};
void SwapIMGParts(std::span<uint8_t> a, std::span<const SwapPart> parts);

// The toolkit's own mouse cursor, drawn from the active mode's MouseMask, MouseColor and hot
// spot; MCursorOn saves the pixels it covers, MCursorOff puts them back.
void MCursorOn(int16_t x, int16_t y);
void MCursorOff();
void MSetPos(int16_t x, int16_t y);

// Pictures: a Word L, then L bytes of pixel and run records.
void Putpict(uint16_t x, uint16_t y, std::span<const uint8_t> pict, uint16_t color);
void PictSize(uint16_t& w, uint16_t& h, std::span<const uint8_t> pict);

bool OverLapArea(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1, uint16_t xx, uint16_t yy,
                 uint16_t xx1, uint16_t yy1, uint16_t& ox, uint16_t& oy, uint16_t& ox1,
                 uint16_t& oy1);
void SwapBytes(void* a, void* b, int32_t count);

}  // namespace pane
