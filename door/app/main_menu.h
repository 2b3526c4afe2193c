// The door's entry point and main menu, and the small operations every command shares.
#pragma once

#include <string>

#include "door/io/get_input.h"

namespace splbay {

// The two rules of the framed notices (character 233 at both ends).
extern const std::string kRule67;
extern const std::string kRule80;

// Runs the whole door for the given command line; returns only by throwing ProgramEnd.
void RunDoor();
void MainMenu();
// Every prompt of the catalogue gives up after four minutes.
constexpr int kPromptSeconds = 240;
// The answer upper-cased and trimmed. A prompt that timed out ends the door ("Keyboard timeout
// after 4.0 minutes...", exit code 254); typed text, "-1" included, is only text.
std::string NormaliseAnswer(const InputResult& input);
// One key, not echoed, normalised: the menus and the pauses.
std::string GetKey();
// An answer of up to `max_length` characters echoed in yellow, normalised.
std::string GetAnswer(int max_length);
// Three centred lines in colours 4 on 3: rule, message, rule.
void ShowNotice(const std::string& message, const std::string& rule, int first_row);
void InvalidEntry();
// minutes_left as " 45".
std::string MinutesText();

}  // namespace splbay
