// The two numbers of a DoorError in one place: the error numbers of the door's error table with
// the message each one shows, and the location numbers that say in SPLBAY.ERR where it failed.
#pragma once

#include <string_view>

namespace splbay {

// Error numbers. The sysops read them in SPLBAY.ERR, so they keep the numbering of the BASIC
// run-time errors the door has always reported.
constexpr int kErrNextWithoutFor = 1;
constexpr int kErrSyntax = 2;
constexpr int kErrReturnWithoutGosub = 3;
constexpr int kErrOutOfData = 4;
constexpr int kErrIllegalFunctionCall = 5;
constexpr int kErrOverflow = 6;
constexpr int kErrOutOfMemory = 7;
constexpr int kErrSubscriptOutOfRange = 9;
constexpr int kErrDuplicateDefinition = 10;
constexpr int kErrDivisionByZero = 11;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrOutOfStringSpace = 14;
constexpr int kErrDeviceTimeout = 24;
constexpr int kErrForWithoutNext = 26;
constexpr int kErrWhileWithoutWend = 29;
constexpr int kErrWendWithoutWhile = 30;
constexpr int kErrFieldOverflow = 50;
constexpr int kErrBadFileNumber = 52;
constexpr int kErrFileNotFound = 53;
constexpr int kErrBadFileMode = 54;
constexpr int kErrFileAlreadyOpen = 55;
constexpr int kErrDeviceIo = 57;
constexpr int kErrFileAlreadyExists = 58;
constexpr int kErrDiskFull = 61;
constexpr int kErrInputPastEnd = 62;
constexpr int kErrBadRecordNumber = 63;
constexpr int kErrBadFileName = 64;
// Too many files open at once. The door's message table has never had a text for it, so the
// report shows the generic "Undefined error"; the number in the log line still tells the sysop.
constexpr int kErrTooManyFiles = 67;
constexpr int kErrDeviceUnavailable = 68;
constexpr int kErrPermissionDenied = 70;
constexpr int kErrPathFileAccess = 75;
constexpr int kErrPathNotFound = 76;

struct ErrorText {
  int number;
  std::string_view message;
};

// What the error report shows for each number; every number not listed is "Undefined error".
inline constexpr ErrorText kErrorTexts[] = {
    {kErrNextWithoutFor, "NEXT without FOR"},
    {kErrSyntax, "Syntax Error"},
    {kErrReturnWithoutGosub, "RETURN without GOSUB"},
    {kErrOutOfData, "Out of DATA"},
    {kErrIllegalFunctionCall, "Illegal Function Call"},
    {kErrOverflow, "Overflow"},
    {kErrOutOfMemory, "Out of Memory"},
    {kErrSubscriptOutOfRange, "Subscript out of range"},
    {kErrDuplicateDefinition, "Duplicate Definition"},
    {kErrDivisionByZero, "Division by Zero"},
    {kErrTypeMismatch, "Type Mismatch"},
    {kErrOutOfStringSpace, "Out of String Space"},
    {kErrDeviceTimeout, "Device Timeout"},
    {kErrForWithoutNext, "FOR without NEXT"},
    {kErrWhileWithoutWend, "WHILE without WEND"},
    {kErrWendWithoutWhile, "WEND without WHILE"},
    {kErrFieldOverflow, "FIELD overflow"},
    {kErrBadFileNumber, "Bad File Number"},
    {kErrFileNotFound, "File not found"},
    {kErrBadFileMode, "Bad File Mode"},
    {kErrFileAlreadyOpen, "File already OPEN"},
    {kErrDeviceIo, "Device I/O Error"},
    {kErrFileAlreadyExists, "File Already Exists"},
    {kErrDiskFull, "Disk Full"},
    {kErrInputPastEnd, "Input Past End"},
    {kErrBadRecordNumber, "Bad record number"},
    {kErrBadFileName, "Bad file name"},
    {kErrDeviceUnavailable, "Device unavailable"},
    {kErrPermissionDenied, "Permission denied"},
    {kErrPathFileAccess, "Path/File access error"},
    {kErrPathNotFound, "Path not found"},
};
inline constexpr std::string_view kUndefinedErrorText = "Undefined error";

// Location numbers: where a failure happened, as SPLBAY.ERR shows it. The drop-file readers' codes
// are the ones the BBS sysops know from the error log; the rest are the door's own.
constexpr int kLocStartDoor = 10;  // start-up: command line and configuration file
constexpr int kLocCallinfo = 20;
constexpr int kLocDoorSys = 30;
constexpr int kLocDoor32 = 35;
constexpr int kLocDorinfo = 40;
constexpr int kLocGtuser = 45;
constexpr int kLocPcboardSys = 50;
constexpr int kLocPcboardDat = 51;
constexpr int kLocUsersFile = 52;
constexpr int kLocUsersSys = 55;
constexpr int kLocTribbs = 73;
constexpr int kLocUserinfo = 75;
constexpr int kLocDoorSettings = 100;      // the door's own configuration lines, SPLBAY.CFG
constexpr int kLocCatalogueMissing = 102;  // no TAPELIST.LST where line 10 points
constexpr int kLocSfdoors = 120;
constexpr int kLocChain = 130;
constexpr int kLocSizeOf = 131;  // a catalogue size beyond 64 bits
constexpr int kLocViewVolume = 141;
constexpr int kLocVolumeFile = 142;  // the sysop's listing file of one volume
constexpr int kLocWritePcboard = 150;
constexpr int kLocLocateFiles = 151;
constexpr int kLocWriteUsersSys = 155;
constexpr int kLocWriteDoorSys = 160;
constexpr int kLocRestoreFindFile = 161;
constexpr int kLocRestoreVolumeSpace = 162;
constexpr int kLocRestoreLockFile = 163;
constexpr int kLocRestoreRequestLog = 164;
constexpr int kLocRestoreBatchFile = 165;
constexpr int kLocRestoreBatchName = 166;  // a name RESTORE.BAT cannot hold safely
constexpr int kLocWriteCallinfo = 170;
constexpr int kLocWriteUserinfo = 175;
constexpr int kLocWriteDorinfo = 180;
constexpr int kLocWriteSfdoors = 185;
constexpr int kLocWriteTribbs = 190;
constexpr int kLocCallerLog = 195;
constexpr int kLocSendScreen = 361;
constexpr int kLocShowText = 362;
constexpr int kLocSerialOpen = 900;  // the caller's line would not open

}  // namespace splbay
