/*
 * Checks a stream name and tells the user when it is refused. Accept runs Exchange first for
 * length and spaces, then refuses an empty name with a beep, and only then asks exists, so the
 * storage is queried for well-formed names alone.
 */
#include "symbols/stream_name_rules.h"

#include "platform/message_service.h"

using namespace platform;

namespace {

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

} // namespace

bool StreamNameRules::Exchange(const std::string& text)
{
    if (text.size() > kMaxName) {
        messages().show("Please enter no more than 32 characters.", "", mb::Ok | mb::IconWarning);
        return false;
    }
    if (text.find(' ') != std::string::npos) {
        messages().beep(mb::IconError);
        messages().show("The name may not contain spaces.", "Error", mb::Ok | mb::IconError);
        return false;
    }
    return true;
}

bool StreamNameRules::Accept(const std::string& name, int mode, const std::function<bool(const std::string&)>& exists)
{
    if (!Exchange(name))
        return false;
    if (name.empty()) {
        messages().beep(mb::IconError);
        return false;
    }
    // Without an exists function every name counts as missing: open mode refuses it, save mode
    // takes it without a question.
    bool there = exists && exists(name);
    if (mode == ModeOpen && !there) {
        messages().show("The stream " + quoted(name) + " does not exist.", "Error", mb::Ok);
        return false;
    }
    if (mode == ModeSave && there) {
        int answer = messages().show("Overwrite the existing " + quoted(name) + "?", "Are you sure?",
                                     mb::YesNo | mb::IconQuestion);
        if (answer != id::Yes)
            return false;
    }
    return true;
}
