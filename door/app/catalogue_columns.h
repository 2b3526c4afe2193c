// Where a file line of TAPELIST.LST keeps what (columns counted from 1): the tape tool writes
// them here and the door reads them from here. Header-only, so the tape tool shares it without
// linking the door.
#pragma once

namespace splbay {

inline constexpr int kCatalogueNameColumn = 1;  // the 8.3 name, blank-padded
inline constexpr int kCatalogueNameWidth = 12;
inline constexpr int kCatalogueSizeColumn = 13;  // the size, right-aligned
inline constexpr int kCatalogueSizeWidth = 14;
inline constexpr int kCatalogueFolderColumn = 50;  // the DOS folder, to the end of the line

}  // namespace splbay
