// The door's entry point and main menu, and the small operations every command shares.
#pragma once

#include <string>

namespace splbay {

// The two rules of the framed notices (character 233 at both ends).
extern const std::string kRule67;
extern const std::string kRule80;

// Runs the whole door for the given command line; returns only by throwing ProgramEnd.
void RunDoor();
void MainMenu();
// Every prompt of the catalogue gives up after four minutes: GetInput then answers "-1".
constexpr int kPromptSeconds = 240;
// Upper-cases and trims kit.input.input_text; "-1" (the keyboard time-out) ends the door.
void NormaliseAnswer();
// One key, not echoed, then NormaliseAnswer: the menus and the pauses.
void GetKey();
// An answer of up to `max_length` characters echoed in yellow, then NormaliseAnswer.
void GetAnswer(int max_length);
// Three centred lines in colours 4 on 3: rule, message, rule.
void ShowNotice(const std::string& message, const std::string& rule, int first_row);
void InvalidEntry();
// minutes_left as " 45".
std::string MinutesText();

}  // namespace splbay
