// The L command: search every open volume of the catalogue for part of a file name.
#pragma once

#include <string>

#include "door/app/catalogue.h"

namespace splbay {

// Reads on to the next line of an open volume whose name field (columns 1 to 12) contains
// `search_text`; the line is left in scan.line and its volume in app.volume_text. Volume header
// lines are tested as well (their name field is twelve asterisks). False at the end of the file.
bool NextSearchHit(CatalogueScan& scan, const std::string& search_text);
// The result line of one hit (markup colours name, size, date and volume).
std::string ResultLine(const std::string& line, const std::string& volume_text);

}  // namespace splbay
