// The DOS services as a Pascal-style runtime offers them to a program: environment strings,
// directory search with a `SearchRec`, free disk space, date and time, drives and
// directories, and untyped files (`Assign`, `Reset`, `Rewrite`, `BlockRead`, ...) with
// `IOResult`. Every helper goes through interrupt 21h; strings and buffers pass through a
// scratch area in the program's static data, or straight from machine memory when the
// caller's buffer lies there. Errors follow the runtime's rules: the search, attribute and
// disk helpers set `DosError`; the file helpers set `InOutRes`, and while it is not 0 they do
// nothing, until `IOResult` reads and clears it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/PString.h"

namespace pane {

// ---- Codes ----------------------------------------------------------------------------------
// File attributes.
constexpr uint8_t faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08,
                  faDirectory = 0x10, faArchive = 0x20, faAnyFile = 0x3F;
// DOS error codes (AX with carry set after interrupt 21h).
constexpr uint16_t dosInvalidFunction = 1, dosFileNotFound = 2, dosPathNotFound = 3,
                   dosTooManyOpenFiles = 4, dosAccessDenied = 5, dosInvalidHandle = 6,
                   dosInvalidAccess = 12, dosInvalidDrive = 15, dosCurrentDirectory = 16,
                   dosNotSameDevice = 17, dosNoMoreFiles = 18, dosSeekError = 25,
                   dosFileExists = 80, dosFailOnInt24 = 83;
// The runtime's own I/O codes.
constexpr uint16_t ioDiskRead = 100, ioDiskWrite = 101, ioFileNotOpen = 103;

// Result of the last search, attribute or disk helper (0 or a DOS error code).
extern int16_t DosError;

// ---- Environment ----------------------------------------------------------------------------
// The value of an environment variable (name compared without regard to case); "" if unset.
String GetEnv(std::string_view name);
// The number of environment strings, and string i (1-based, "NAME=VALUE"; "" out of range).
int EnvCount();
String EnvStr(int index);

// ---- Directory search -----------------------------------------------------------------------
struct SearchRec {
  uint8_t Fill[21];  // DOS's own record of the search
  uint8_t Attr;
  int32_t Time;  // packed: date in the high word, time in the low word
  int32_t Size;
  PString<12> Name;
};
// Finds the first entry matching the path (wildcards in its last part) and attributes;
// DosError 0, or 2, 3, 15 or 18 (no more files).
void FindFirst(std::string_view path, uint8_t attr, SearchRec& s);
void FindNext(SearchRec& s);
// Searches for a file (not a directory or volume label): the name as it stands, then in each
// directory of the semicolon-separated list; the path found, or "".
String FSearch(std::string_view name, std::string_view dirList);
// The full path of a name: drive, directories from the root, "." and ".." taken out, in upper
// case ("" when the drive does not exist).
String FExpand(std::string_view path);

// ---- Drives, disks and directories ----------------------------------------------------------
// Drives are numbered 0 = the current one, 1 = A:, 2 = B:, ... for DiskFree, DiskSize, GetDir;
// GetCurrentDrive and SelectDrive count from 0 = A:.
int32_t DiskFree(uint8_t drive);  // free bytes, -1 when the drive does not exist
int32_t DiskSize(uint8_t drive);  // total bytes, -1 when the drive does not exist
uint8_t GetCurrentDrive();
// Selects the drive if it exists; returns the number of drive letters DOS reports.
uint8_t SelectDrive(uint8_t drive);
// The current directory of a drive as a full path ("C:\TEMP"); InOutRes 15 for no drive.
void GetDir(uint8_t drive, String& dir);
void ChDir(std::string_view path);  // InOutRes as DOS answers
void MkDir(std::string_view path);
void RmDir(std::string_view path);
// Attributes of a file or directory; DosError as DOS answers.
void GetFAttr(std::string_view path, uint16_t& attr);
void SetFAttr(std::string_view path, uint16_t attr);

// ---- Date and time --------------------------------------------------------------------------
void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek);
void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& sec100);
void SetDate(uint16_t year, uint16_t month, uint16_t day);  // invalid dates are ignored
void SetTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t sec100);
uint16_t DosVersion();  // major in the low byte, minor in the high byte

// ---- Untyped files --------------------------------------------------------------------------
constexpr uint16_t fmClosed = 0xD7B0, fmInput = 0xD7B1, fmOutput = 0xD7B2, fmInOut = 0xD7B3;
// The access Reset opens with: 0 read, 1 write, 2 both (the default).
extern uint8_t FileMode;
// Pending I/O error of the file helpers; IOResult returns it and clears it.
extern int InOutRes;
int IOResult();

// A file variable; plain data, so it can live in records of the heap.
struct FileRec {
  uint16_t Handle = 0;
  uint16_t Mode = fmClosed;
  uint16_t RecSize = 128;
  uint8_t BadName = 0;  // the assigned name cannot be a DOS path (too long, NUL inside)
  PString<127> Name;
};

void Assign(FileRec& f, std::string_view name);
void Reset(FileRec& f, uint16_t recSize = 128);       // opens an existing file (FileMode)
void Rewrite(FileRec& f, uint16_t recSize = 128);     // creates or empties the file
void RewriteNew(FileRec& f, uint16_t recSize = 128);  // creates the file; 80 when it exists
// Reads or writes count records at the file position. Without result, fewer records than
// asked is an error (100 on reading, 101 on writing: the disk is full); with it, the number
// done is returned there. Buffers in machine memory are used in place.
void BlockRead(FileRec& f, void* buf, uint16_t count, uint16_t* result = nullptr);
void BlockWrite(FileRec& f, const void* buf, uint16_t count, uint16_t* result = nullptr);
void Seek(FileRec& f, int32_t record);
int32_t FilePos(FileRec& f);   // in records
int32_t FileSize(FileRec& f);  // in records
void Truncate(FileRec& f);     // cuts the file at the position
void Close(FileRec& f);
void Erase(FileRec& f);  // the file must be closed
void Rename(FileRec& f, std::string_view newName);

}  // namespace pane
