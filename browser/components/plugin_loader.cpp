#include "browser/components/plugin_loader.h"

#include "platform/library_entry.h"
#include "platform/paths.h"

#include <array>

namespace browser::components {

namespace {

// The entry every validation plug-in exports (C linkage).
using ValidatePartNumEntry = int (*)(const char* spiceValue, const char* partNumber, char* message);
constexpr const char* kEntryName = "ValidatePartNum";

} // namespace

PluginAnswer CallValidationPlugin(const std::string& libraryPath, const std::string& spiceValue,
                                  const std::string& partNumber)
{
    PluginAnswer answer;
    std::string why;
    const auto library = platform::LoadedLibrary::Open(platform::nativePathForEitherForm(libraryPath), why);
    if (!library)
        return answer;
    void* entry = library->Entry(kEntryName);
    if (entry == nullptr) {
        answer.kind = PluginAnswer::Kind::NoEntryPoint;
        return answer;
    }
    // The plug-in may write a message of its own into the buffer; it is
    // not shown.
    std::array<char, kPluginMessageSize> message{};
    answer.kind = PluginAnswer::Kind::Verdict;
    answer.verdict =
        reinterpret_cast<ValidatePartNumEntry>(entry)(spiceValue.c_str(), partNumber.c_str(), message.data());
    return answer;
}

} // namespace browser::components
