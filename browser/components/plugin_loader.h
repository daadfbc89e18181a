// The validation plug-ins loaded through the platform's library layer: the
// PluginCaller that "Validate Part Number " hands to ValidatePartNumber.
#pragma once

#include "browser/components/validation_entry.h"

#include <string>

namespace browser::components {

// The size of the message buffer a plug-in may write into.
inline constexpr std::size_t kPluginMessageSize = 2048;

// Loads the library at libraryPath (stored or native form) for this one call,
// looks up "ValidatePartNum" before calling anything and calls it with the
// value, the number and a message buffer of kPluginMessageSize bytes; the
// library is freed before the answer returns. A file that is missing or does
// not load answers NotLoaded; a library without the entry NoEntryPoint.
PluginAnswer CallValidationPlugin(const std::string& libraryPath, const std::string& spiceValue,
                                  const std::string& partNumber);

} // namespace browser::components
