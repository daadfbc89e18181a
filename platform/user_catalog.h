// Building the user's part catalogue (user_folders.h) with the install's
// model database builder: the user's list files name the install's model
// libraries and then the user's library folder, and the builder is run as
// "Catalux -a --data <userDataFolder>", so that the catalogue and its log
// are written there. The install is only read. The part import waits for
// the build; the editor's Update Part Database watches it.
#pragma once

#include "platform/process.h"

#include <string>

namespace platform {

// The builder's log of the user's catalogue.
std::string userCatalogLogPath();

// Writes the user's "lib.@@@" (the install's list, then the user's library
// folder in the lists' stored form) and "sym.@@@" (the install's), making
// the folders they need. False when they cannot be written.
bool writeUserCatalogLists();

// Writes the lists and starts `builder` on the user's catalogue. The result
// is not started when the lists cannot be written or the builder cannot be
// started; `error` (when given) says why.
Process startUserCatalogBuild(const std::string& builder, std::string* error = nullptr);

} // namespace platform
