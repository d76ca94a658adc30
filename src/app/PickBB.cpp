// The book picker: its frame, the list of books, the live display and the pick.
#include "app/PickBB.h"

#include <string>

#include "app/fgMisc.h"
#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "events/ClickAreas.h"
#include "graphics/FastGrph.h"
#include "menus/PickList.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"

namespace pane {

Callproc PickBBfinished = NilUnitProc;
bool dodisplay = false;
int16_t dispx = 0, dispy = 0;
BookPickedString BookPicked;
uint8_t mwt = 8;
uint8_t mht = 14;
uint8_t slen = englishlen;

namespace {

constexpr uint16_t kEnterKey = 28;
constexpr uint16_t kListX = 10, kListY = 35, kListRows = 7;
constexpr uint16_t kDisplayPaper = 15, kDisplayShade = 9, kDisplayInk = 1;
constexpr int kRangeCheckError = 201;

// Item text: the name followed by spaces, cut to the item length.
std::string ItemText(Tbn book, lang L) {
  std::string s(bbname[book][L].view());
  s.append(englishlen, ' ');
  s.resize(slen);
  return s;
}

}  // namespace

ImageStkPtr NameFrame(int16_t x, int16_t y, int16_t x1, int16_t y1) {
  if (x < 0) {
    x = 10;
    y = 10;
    x1 = int16_t(fgMaxx() - 10);
    y1 = int16_t(fgMaxy() - 10);
  }
  PushImage(uint16_t(x), uint16_t(y), uint16_t(x1), uint16_t(y1));
  ShadowBox(uint16_t(x), uint16_t(y), uint16_t(x1), uint16_t(y1));
  return StackPtr;
}

void PickBBDispXY(bool onoff, int16_t x, int16_t y) {
  dodisplay = onoff;
  if (onoff) {
    dispx = x;
    dispy = y;
  }
}

void PickBB(ImageStkPtr fs, Tbn /*book1*/, Tbn /*book2*/, lang L) {
  if (L != english && L != chinese) RunError(kRangeCheckError);
  const fontptr font = L == chinese ? pgcfnt : FONT14;
  slen = L == chinese ? chineselen : englishlen;
  SetPaneFont(font);
  mwt = uint8_t(PaneCharMaxWidth());
  mht = uint8_t(PaneCharHeight());
  const OptionMPtr pl = CreatePickList(font);
  for (int i = GENESIS; i <= REVELATION; ++i)
    DefinePickItem(pl, ItemText(Tbn(i), L), GetNameProc, &BookPicked);
  DefinePicklistArea(fs, kListX, kListY, 1, kListRows, pl);
  if (dodisplay) DefineSelectedDisplay(pl, displayselected);
  ActivatePicklist(pl);
  void* data = pl;
  SetUserDataArea(fs, PickBBKey, data, droppicklist);
  DefineLocalKeyClickArea(fs, nullptr, kEnterKey, false, processitem);
}

BookPickedString PickBBStr() { return BookPicked; }

void displayselected(OptionMPtr om, bool /*highlighted*/) {
  const ImageStkPtr fs = om->fs;
  const fontptr font = GetPaneFont();
  const bool proportional = GetProportional();
  // The name is drawn in the list's font, whatever font the program last selected: glyph
  // codes read in another font would show as other characters.
  SetPaneFont(om->fonttype);
  SetProportional(om->Proportional);
  const uint16_t x = uint16_t(fs->x + dispx), y = uint16_t(fs->y + dispy);
  const uint16_t x1 = uint16_t(x + uint16_t(mwt * slen)), y1 = uint16_t(y + mht);
  PrepareForPartialUpdate(fs, x, y, x1, y1);
  FastBar(x, y, x1, y1, kDisplayPaper);
  ShiftText(int16_t(x), int16_t(y), kDisplayShade, kDisplayInk, BookPicked.view());
  CommitUpdate();
  SetPaneFont(font);
  SetProportional(proportional);
}

uint16_t GetNameProc(ImageStkPtr fs, MsClickPtr ms) {
  DropStackImage(fs);
  // fs names no frame any more; the callee is told which one it was, nothing else.
  PickBBfinished(fs, ms);
  return 0;
}

uint16_t processitem(ImageStkPtr fs, MsClickPtr /*ms*/) {
  void* data = nullptr;
  GetUserDataArea(fs, PickBBKey, data);
  if (data != nullptr) processselecteditem(static_cast<OptionMPtr>(data));
  return 1;
}

uint16_t droppicklist(ImageStkPtr /*fs*/, uint16_t /*key*/, void*& data) {
  DropOptionMenu(static_cast<OptionMPtr>(data));
  data = nullptr;
  return 0;
}

void PickBBInit() {
  PickBBfinished = NilUnitProc;
  dodisplay = false;
  dispx = 0;
  dispy = 0;
  BookPicked = BookPickedString();
  mwt = 8;
  mht = 14;
  slen = englishlen;
}

}  // namespace pane
