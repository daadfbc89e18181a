// The token reader of pinout and swap texts ("DIP8 3 2 1;5 6 7:V+=8"):
// shared by the registration of components and by the board exports that
// read a component's pinout and swap texts back.
#pragma once

#include <string>

namespace browser {

// Takes one token off the front of text: leading white space is dropped; a
// separator (",", ";", ":", "=", "(", ")", blank, apostrophe, line feed,
// carriage return) is a token alone; otherwise the token runs up to the next
// separator. Empty when nothing is left.
std::string PopPinoutToken(std::string& text);

} // namespace browser
