// The suite's message boxes with button captions of the caller's choosing
// ("Try Again" / "Remove Path"), shown by the installed message service
// (platform/message_service.h). Results: 1001, 1002 or 1003 for the button
// pressed, 2 for Escape or the close box, 0 when the box cannot be made.
#pragma once

#include "platform/message_service.h"

#include <cstdint>

namespace korvalen {

// text: lines separated by CR, LF or CR LF. button1 is required; button2
// makes two buttons, and button3 makes three only beside a button2.
// caption nullptr: the application's name; empty (or no name): the box's
// own title. Only the icon bits (0xF0) of style count.
int CustomMessageBox(const char* text, const char* button1, const char* button2, const char* button3,
                     std::uint32_t style, const char* caption);
// The same for long texts: a resizable box with the text in a scrollable
// edit.
int CustomBigMessageBox(const char* text, const char* button1, const char* button2, const char* button3,
                        std::uint32_t style, const char* caption);

// The request those two hand to the message service (exposed for tests).
platform::CustomBox CustomBoxOf(const char* text, const char* button1, const char* button2, const char* button3,
                                std::uint32_t style, const char* caption, bool big);

// The text as the big box shows it: a text whose first CR is directly
// followed by LF stays as it is; any other is cut into lines at LF (white
// space at the start of the text and of each line and empty lines vanish)
// and joined with CR LF.
std::string BigBoxText(const std::string& text);

} // namespace korvalen
