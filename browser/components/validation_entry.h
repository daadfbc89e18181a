// "Validate Part Number ": a family's validation plug-in when one is
// installed and gives a verdict, else the built-in check of the family.
#pragma once

#include "browser/components/part_number_validators.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace browser::components {

// What calling a plug-in gave.
struct PluginAnswer {
    enum class Kind {
        NotLoaded,    // no such library (or it would not load): as if absent
        NoEntryPoint, // loaded, without "ValidatePartNum"
        Verdict,      // the entry's result: 0 no verdict, bit 1 set rejects
    };
    Kind kind = Kind::NotLoaded;
    int verdict = 0;
};

// Loads the library at a native path for one call of its "ValidatePartNum"
// (SPICE value, part number, a 2,048-byte message buffer) and frees it.
using PluginCaller = std::function<PluginAnswer(const std::string& libraryPath, const std::string& spiceValue,
                                                const std::string& partNumber)>;

// A family name may name a plug-in only when it holds nothing but letters,
// digits and "_": no path separator, dot or blank reaches the file name.
bool IsPluginFamilyName(std::string_view family);

// The plug-in of a family in the install root's plug-in folder (stored
// form): "<root>plugin\validate<family>.so".
std::string ValidationPluginPath(std::string_view installRoot, std::string_view family);

struct PartNumberValidation {
    bool accepted = false;
    std::vector<std::string> messages; // shown in order, each in its own box
    bool ranBuiltIn = false;
    FamilyValidation builtIn; // what the built-in check showed and set, when it ran
};

// Validates the fields' part number for the fields' Style. A plug-in is
// looked for only with an install root and a family name that may name one;
// a family without plug-in and without built-in check is let through with
// "There is no <library> to process this request".
PartNumberValidation ValidatePartNumber(PickerFields& fields, std::string_view table, std::string_view installRoot,
                                        const PluginCaller& callPlugin, int valuePrecision = kBrowserExtraDecimals);

} // namespace browser::components
