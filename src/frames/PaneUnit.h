// PaneUnit, its frame side: the stack of frames drawn straight into the graphics screen.
//
// - The frame record `ImageStack` and the stack from `StackPtr` (the top frame) down along
//   `lstptr`. Each frame owns one or more image slices on the partial stack of IPStacks,
//   the horizontal bands of its rectangle that hold the pixels under it; the frame stack and
//   the partial stack stay in the same order (LinkFS/UnLinkFS move both).
// - Lookups (FrameExist, FindFrame), the frame messages (sendmessage to a frame's
//   MSGCallProc) and the keyed user data a frame carries, each with a terminate routine.
// - The callback types of every event and user-data routine, with their sentinels
//   NilUnitProc and NilDataProc: real routines that stand for "none", compared by address.
//
// The click areas and key clicks (MSClickStk, KeyClickStk) are the events side's records; a
// frame only holds their list heads. The frames never call the events side: whoever follows
// the frames registers a drop hook (`SetFrameDropHook`) and hears of each frame that goes.
// Nothing here runs at interrupt time. PaneUnitFramesInit is the start-up: an empty frame
// stack and no drop hook.
#pragma once

#include <cstdint>

#include "frames/IPStacks.h"
#include "input/PaneMouse.h"  // MaskPtr

namespace pane {

struct ImageStack;
using ImageStkPtr = ImageStack*;
struct MSClickStk;
using MsClickPtr = MSClickStk*;
struct KeyClickStk;
using KeyClickPtr = KeyClickStk*;

// Every event callback: the frame and the click area of the event (either may be nil).
using Callproc = uint16_t (*)(ImageStkPtr fs, MsClickPtr ms);
// The terminate routine of a frame's user data; a result other than 0 refuses the drop.
using Dataproc = uint16_t (*)(ImageStkPtr fs, uint16_t key, void*& data);

// The sentinels for "no callback"; fields are compared with their addresses.
uint16_t NilUnitProc(ImageStkPtr fs, MsClickPtr ms);
uint16_t NilDataProc(ImageStkPtr fs, uint16_t key, void*& data);

// A rectangle by both corners, both included.
struct XYX1Y1Rec {
  int16_t x, y, x1, y1;
};

struct moverecord;
using moveptr = moverecord*;
// A routine called before a move of the frame is carried out.
struct moverecord {
  moveptr nxtmove;
  Callproc movecallproc;
};

struct UserRecord;
using UserRecPtr = UserRecord*;
// One keyed piece of user data of a frame.
struct UserRecord {
  UserRecPtr NxtUserPtr;
  uint16_t UserKey;
  void* UserDataArea;
  Dataproc UserTerminate;  // NilDataProc for none
};

struct FrameChange;
using FrameChangePtr = FrameChange*;
// Routines and cursor shapes for the mouse pointer entering and leaving a frame.
struct FrameChange {
  Callproc FrameEnter, FrameExit;
  MaskPtr EnterMask;
  uint16_t XEHS, YEHS;
  MaskPtr ExitMask;
  uint16_t XXHS, YXHS;
};

// One frame, on the standard heap (sizeof(ImageStack) bytes; 111 in the 16-bit layout).
struct ImageStack {
  ImageStkPtr nxtptr;      // next frame up; nil for the top frame
  ImageStkPtr lstptr;      // next frame down; nil for the bottom frame
  int32_t signature;       // the BIOS tick count when the frame was made
  uint16_t FrameActive;    // read by the event manager
  uint16_t x, y, x1, y1;   // the rectangle, corners included, within Maxx/Maxy
  bool movable;            // the frame mover may move it
  moveptr movecallproc;    // routines called before a move
  void* iconframe;         // not read by the toolkit
  uint16_t iconcolor;      // not read by the toolkit
  bool emptyframe;         // no pixels of its own: repainted by RedrawCallProc
  bool autorotate;         // may come to the top when used (with AutoRotateUp)
  XYX1Y1Rec RestrictMoveF;  // a move keeps the frame inside this box
  XYX1Y1Rec MinMaxStretch;  // limits of a resize
  Callproc Resizecallproc;
  bool ImageActive;            // the frame is shown
  ImageStkPtr relatedstack;    // a frame that moves in this frame's stead
  MsClickPtr relatedmsclick;   // click area of the related frame
  int32_t relatedsignate;      // signature of the related frame
  ImageStkPtr chainedstack;    // next frame whose user data GetUserDataArea searches
  MsClickPtr chainedmsclick;   // click area of the chained frame
  ImagePartial IPPtr;          // the top band; the others follow by nxtIP
  ImagePartial IPTop;          // the highest slice on the partial stack; nil while unlinked
  KeyClickPtr keyPtr;          // local key clicks
  MsClickPtr MsPtr;            // mouse click areas, newest first
  uint16_t MsClickCount;       // the newest area's click number (ClickAreas)
  FrameChangePtr fschangePtr;  // nil when none
  UserRecPtr UserDataPtr;      // head of the user data list
  Callproc RedrawCallProc;     // NilUnitProc when none
  bool RedrawFlag;             // work flag of RefreshRedrawframe
  Callproc MSGCallProc;        // receives the frame's messages; NilUnitProc when none
};

// Frame messages (FrameMessage holds the last one sent).
constexpr int32_t MSG_IGNORE = 0;
constexpr int32_t MSG_ROTATINGTOP = 1;    // the frame has become the top frame
constexpr int32_t MSG_ROTATINGDOWN = 2;   // the frame stops being the top frame
constexpr int32_t MSG_CLOSEFRAME = 3;
constexpr int32_t MSG_MOVEFRAME = 4;
constexpr int32_t MSG_RESIZEFRAME = 5;
constexpr int32_t MSG_REDRAWFRAME = 6;
constexpr int32_t MSG_MOVESTART = 7;      // a move of the frame begins
constexpr int32_t MSG_MOVEFINISH = 8;     // a move of the frame has ended

extern ImageStkPtr StackPtr;    // the top frame; nil when there is none
extern uint16_t FrameMessage;   // the message last sent

// ---- The frame list -------------------------------------------------------------------------

// Stores the rectangle after checking it: corners out of order or beyond Maxx/Maxy of the
// active mode abort with 5000.
void SetFrameCoords(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Links fs just above below (nil: at the bottom), its slices at the matching place of the
// partial stack.
void LinkFS(ImageStkPtr fs, ImageStkPtr below);
// Takes fs and its slices out of both stacks; IPTop := nil. fs's own links are left as
// they were.
void UnLinkFS(ImageStkPtr fs);
// fs is not nil and is on the frame stack.
bool FrameExist(ImageStkPtr fs);
// The topmost shown frame whose rectangle holds (x, y), or nil.
ImageStkPtr FindFrame(uint16_t x, uint16_t y);
// FrameMessage := msg, then fs's MSGCallProc(fs, nil) if fs is on the stack and has one.
void sendmessage(ImageStkPtr fs, uint16_t msg);

// ---- User data ------------------------------------------------------------------------------

// A new record at the head of fs's list (the newest of one key is found first).
void SetUserDataArea(ImageStkPtr fs, uint16_t key, void*& data, Dataproc terminate);
// data := the data of the first record with key in fs, then in its chained frames; nil if
// none (the search stops at a frame not on the stack).
void GetUserDataArea(ImageStkPtr fs, uint16_t key, void*& data);
// Drop one record, calling its terminate routine: 5003 when there is no such record, 5004
// when the routine refuses.
void DropUserDatabykey(ImageStkPtr fs, uint16_t key);
void DropUserDataArea(ImageStkPtr fs, UserRecPtr rec);
// Drops every record of fs, the list first detached from fs; 5001 when a routine refuses.
void DropAllUserData(ImageStkPtr fs);
// The first record of fs whose UserTerminate is terminate, data := its data (nil if none).
UserRecPtr GetfirstUserDataArea(ImageStkPtr fs, Dataproc terminate, void*& data);
// The next record after rec with the same UserTerminate, data := its data (nil if none).
UserRecPtr GetnextUserDataArea(UserRecPtr rec, void*& data);

// ---- Update transactions and image buffers -------------------------------------------------
// Drawing into a frame that others may cover: prepare, draw straight into the screen inside
// the prepared rectangle, commit. The frames above keep their pixels, and their save-unders
// take the new drawing. Transactions nest, each prepare closed by one commit, latest first;
// the mouse cursor stays off the rectangle until the commit.

extern int32_t MaxWindowSize;  // image size from which a frame is cut into bands [0]
extern bool MaxWindowInit;     // MaxWindowSize has been measured [False]

void PrepareForUpdate(ImageStkPtr fs);
// The rectangle is cut to the frame's own.
void PrepareForPartialUpdate(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void CommitUpdate();
// Some shown frame above fs holds fs's whole rectangle.
bool coveredabove(ImageStkPtr fs);
// The two rectangles share at least one pixel.
bool FramesOverlapped(ImageStkPtr fs1, ImageStkPtr fs2);
// Calls, lowest first, the redraw routines of the frames from start upward that fs's change
// uncovered: shown, with a routine, overlapping fs (or a frame so marked) and not wholly
// covered from above.
void RefreshRedrawframe(ImageStkPtr fs, ImageStkPtr start);
// Moves the frame's upper left corner to (x, y), with MSG_MOVESTART and MSG_MOVEFINISH.
void MoveStackImage(ImageStkPtr fs, uint16_t x, uint16_t y);
// The rectangles of fs and its slices for the corner (x, y), the screen left alone (5000 when
// the frame would leave the screen).
void SetFSIPCoords(ImageStkPtr fs, uint16_t x, uint16_t y);
// A new frame record over the rectangle with its slices holding the screen under it, not yet
// on the frame stack (5000 on a bad rectangle). The first one measures MaxWindowSize.
void CreateImageBuffer(ImageStkPtr& fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Frees a frame that is off the frame stack with everything it owns: user data (through their
// terminate routines), FrameChange, slices and move records; then the drop hook gives back
// what the layers above keep for it (click areas, key clicks, its pending record).
void DropImageBuffer(ImageStkPtr fs);

// Called by DropImageBuffer for a frame about to be freed: off the stack, its slices, user
// data and move records gone, its record still readable. One hook: a later registration
// replaces the earlier one, so a second start-up registers nothing twice. nullptr: none.
using FrameDropHook = void (*)(ImageStkPtr fs);
void SetFrameDropHook(FrameDropHook hook);
// The slices of the rectangle, top band first along nxtIP, the last one's nxtIP being next;
// each band's image stays below MaxWindowSize.
ImagePartial SliceImagePartials(ImagePartial next, uint16_t x, uint16_t y, uint16_t x1,
                                uint16_t y1);

// ---- Frame stack operations -----------------------------------------------------------------

// Fills the rectangle of an empty frame (one without pixels of its own) that is hidden or
// uncovered.
using Eraseproc = void (*)(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
extern Eraseproc EraseFrame;  // [DefaultErase]
// Fills with colour 7.
void DefaultErase(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);

// MSG_ROTATINGDOWN to the top frame, then PushRelatedImage.
void PushImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// A new frame over the screen's rectangle, linked on top (it is StackPtr). Nothing is drawn.
void PushRelatedImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Takes a shown frame off the screen, redrawing what it uncovered.
void HideImage(ImageStkPtr fs);
// Shows a hidden frame with its upper left corner at (x, y), its size kept (5000 when it
// would pass Maxx or Maxy).
void ShowImage(ImageStkPtr fs, uint16_t x, uint16_t y);
// Moves fs to just above below in the stack (nil: to the bottom); MSG_ROTATINGDOWN and
// MSG_ROTATINGTOP when fs comes to the top.
void RotateStackImage(ImageStkPtr fs, ImageStkPtr below);
// Removes the frame for good, restoring what lay beneath; a new top frame gets
// MSG_ROTATINGTOP. A frame no longer on the stack is left alone.
void DropStackImage(ImageStkPtr fs);
// The same without the message.
void DropRelatedStackImage(ImageStkPtr fs);

// The start-up of the frame side: no frames, MaxWindowSize to be measured, DefaultErase, no
// drop hook.
void PaneUnitFramesInit();

}  // namespace pane
