/*
 * Builds a file name from a part's name and failure mode and passes the netlist text to the
 * document's writer under that name.
 */
#include "browser/netlist/failure_modes.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/part.h"

namespace browser {

namespace {

constexpr const char* kNetExtension = ".cir";
// The longest file-name component the file systems we write to take.
constexpr std::size_t kMaxFileNameLength = 255;

bool EndsAComponent(unsigned char c)
{
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7F;
}

} // namespace

std::string FailureNetFileName(const std::string& partName, const std::string& modeName)
{
    std::string stem = partName + modeName;
    // The cast keeps bytes of 0x80 and above from turning negative where char is signed; they
    // would then count as control characters and become '_'.
    for (char& c : stem)
        if (EndsAComponent(static_cast<unsigned char>(c)))
            c = '_';
    // 255 - 4 leaves 251 bytes for the stem, so the extension survives the cut.
    const std::size_t room = kMaxFileNameLength - std::char_traits<char>::length(kNetExtension);
    if (stem.size() > room)
        stem.resize(room);
    return stem + kNetExtension;
}

void BuildFailureNet(SpiceDoc& document, const Part& part, int mode, const std::string& previewText)
{
    // Testing for below 1 first keeps the cast from wrapping a negative mode.
    if (mode < 1 || static_cast<std::size_t>(mode) > part.failures.size())
        return;
    const Failure* record = part.failures[static_cast<std::size_t>(mode) - 1].get();
    const std::string modeName = record ? record->name : "failure " + std::to_string(mode);
    document.WriteFailureNetlist(part.partId, previewText, FailureNetFileName(part.name, modeName));
}

} // namespace browser
