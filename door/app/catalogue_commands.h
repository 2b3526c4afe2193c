// The catalogue commands of the main menu. Each returns when the door goes back to the menu.
#pragma once

namespace splbay {

void LocateFiles();    // L: search the whole catalogue for part of a file name
void ShowHelp();       // H: the help menu and its pages
void VolumePrompt();   // F (after the VOLUME screen): list or restore one volume
void RestorePrompt();  // R: request a file or a whole volume
void ShowTitle();      // the title screen at start-up

}  // namespace splbay
