/*
 * Decides whether a part number is acceptable for its family, asking a plug-in first. The plug-in
 * settles the matter only with a nonzero verdict; any other answer leads on to ValidateByFamily.
 * Where that has no check either, the part number is accepted with a message.
 */
#include "browser/components/validation_entry.h"

#include "browser/components/make_part_number.h"

#include <algorithm>
#include <cctype>

namespace browser::components {

bool IsPluginFamilyName(std::string_view family)
{
    // The empty name is refused separately because all_of is true for an empty range.
    return !family.empty() && std::all_of(family.begin(), family.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

std::string ValidationPluginPath(std::string_view installRoot, std::string_view family)
{
    // Nothing is inserted between root and folder, so the root must end with its own separator.
    return std::string(installRoot) + "plugin\\validate" + std::string(family) + ".so";
}

PartNumberValidation ValidatePartNumber(PickerFields& fields, std::string_view table, std::string_view installRoot,
                                        const PluginCaller& callPlugin, int valuePrecision)
{
    PartNumberValidation result;
    if (fields.style.empty()) {
        result.messages.emplace_back(kSelectPartMessage);
        return result;
    }
    const std::string path = ValidationPluginPath(installRoot, fields.style);
    if (!installRoot.empty() && IsPluginFamilyName(fields.style) && callPlugin) {
        const PluginAnswer answer = callPlugin(path, fields.spiceValue, fields.partNumber);
        if (answer.kind == PluginAnswer::Kind::NoEntryPoint)
            result.messages.push_back(path + " has no \"ValidatePartNum\" entry point");
        // Bit 1 alone decides a nonzero verdict: 1 accepts, 2 and 3 reject. With 0 the built-in
        // check runs.
        if (answer.kind == PluginAnswer::Kind::Verdict && answer.verdict != 0) {
            result.accepted = (answer.verdict & 2) == 0;
            return result;
        }
    }
    result.ranBuiltIn = true;
    result.builtIn = ValidateByFamily(fields, table, valuePrecision);
    if (result.builtIn.result < 0) {
        result.messages.push_back("There is no " + path + " to process this request");
        result.accepted = true;
        return result;
    }
    result.accepted = result.builtIn.result > 0;
    return result;
}

} // namespace browser::components
