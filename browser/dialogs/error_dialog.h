// The library's error box: "Dravmont Error" with OK only, for failures that
// the simulation control and the launcher link report. The message service
// shows it in front of the other windows.
#pragma once

#include "platform/message_service.h"

#include <string>

namespace browser {

inline void ShowErrorDialog(const std::string& text)
{
    platform::messages().show(text, "Dravmont Error", platform::mb::Ok | platform::mb::IconError);
}

} // namespace browser
