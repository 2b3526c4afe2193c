// Reading the BBS's drop file at start-up and writing it back at exit.
#pragma once

#include <cstdint>
#include <string>

namespace splbay {

// Number from text: the leading number (sign, digits, decimal point, &H / &O, blanks skipped
// anywhere), 0 when there is none; not yet rounded.
double LeadingNumber(const std::string& text);
// The same rounded half to even and checked against the field's width (overflow: error 6).
int16_t NumberToInt16(const std::string& text, int location);
int32_t NumberToInt32(const std::string& text, int location);

// Returns when the drop file can be opened for reading; otherwise shows the error and reports
// error 53 with the reader's location code.
void CheckDropFile(const std::string& path, int location);

void ReadPcboardSys();
void ReadUsersSys();
void ReadDoorSys();
void ReadCallinfoBbs();
void ReadChainTxt();
void ReadDorinfoDef();
void ReadSfdoorsDat();
void ReadUserinfoDat();
void ReadGtuserBbs();
void ReadTribbsSys();

void WriteDropFile();
void WriteDoorSys();

}  // namespace splbay
