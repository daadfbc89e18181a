/*
 * Converts a component between its archive form, its one-line pinout text and its lists in memory.
 * ReadPinoutLine fills those lists and GetPinoutText writes them back in the same syntax. The
 * first attribute package is one flat list that holds both name/value pairs, as two successive
 * lines each, and lines starting with '*' such as the pin-swap line, so code that walks it must
 * keep the two kinds apart.
 */
#include "browser/parts/component.h"

#include "browser/parts/part_document.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/stream_pass.h"
#include "platform/errors.h"

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(Component, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(ComponentInstance, platform::Object, 0)

namespace {

constexpr std::uint32_t kFreeGate = 0xFFFFFFFFu;

bool IsSwapLine(const std::string& line)
{
    // The prefix includes the blank and is six characters long, which is the length GetSwapLine
    // cuts off.
    return IsPrefixNoCase("*SWAP ", line) != 0;
}

} // namespace

void Component::serialize(platform::Archive& ar)
{
    const BrowserStreamPass& pass = BrowserStreamPassOf(ar);
    platform::serializeObjectArray(ar, gates);
    if (ar.isStoring()) {
        ar << name << next << first << key;
        // Writing goes by the format level and reading by the data version. Both tests must agree
        // on whether the attributes are in the stream, or everything after them is read out of
        // step.
        if (pass.formatLevel >= 3)
            platform::serializeObjectArray(ar, attributes);
    } else {
        ar >> name >> next >> first >> key;
        if (next < -1 || first < -1)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "component with a bad chain index");
        if (pass.dataVersion > 17)
            platform::serializeObjectArray(ar, attributes);
    }
}

std::string Component::GetPinoutText() const
{
    std::string text = name + " ";
    for (std::size_t g = 0; g < gates.size(); ++g) {
        if (gates[g])
            for (std::size_t i = 0; i < gates[g]->lines.size(); ++i)
                text += (i ? " " : "") + gates[g]->lines[i];
        if (g + 1 < gates.size())
            text += ";";
    }
    if (!attributes.empty() && attributes[0]) {
        const std::vector<std::string>& lines = attributes[0]->lines;
        bool firstPair = true;
        for (std::size_t i = 0; i < lines.size();) {
            // Tested only where a name is expected, so a value that begins with '*' is still
            // written.
            if (!lines[i].empty() && lines[i][0] == '*') {
                ++i;
                continue;
            }
            if (i + 1 >= lines.size())
                break; // a name without a value is not written
            text += firstPair ? ":" : " ";
            firstPair = false;
            text += lines[i] + "=" + lines[i + 1];
            i += 2;
        }
    }
    return text;
}

std::string Component::GetSwapLine() const
{
    if (attributes.empty() || !attributes[0])
        return {};
    for (const std::string& line : attributes[0]->lines)
        if (IsSwapLine(line))
            return line.substr(6);
    return {};
}

void Component::SetSwapLine(const std::string& text)
{
    if (attributes.empty() || !attributes[0]) {
        attributes.clear();
        attributes.push_back(std::make_unique<Package>());
    } else {
        std::vector<std::string>& lines = attributes[0]->lines;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (IsSwapLine(*it)) {
                // Erasing invalidates the iterator, so the loop has to end here.
                lines.erase(it);
                break;
            }
    }
    attributes[0]->AddLine("*SWAP " + text);
}

// Looks at gate 0 only: -1 means there is no first gate, 0 a gate without pins.
int Component::GetGatePinCount() const
{
    return gates.empty() || !gates[0] ? -1 : static_cast<int>(gates[0]->lines.size());
}

// In "U1PKG 3 2 1;5 6 7:PKG=DIP14" the ';' stores gate 3, 2, 1, the ':' stores gate 5, 6, 7, and
// the end of the text stores the two attribute lines PKG and DIP14.
void Component::ReadPinoutLine(const std::string& line)
{
    gates.clear();
    attributes.clear();
    std::string text = line;
    name = PopFirstWord(text);
    auto gate = std::make_unique<Package>();
    std::size_t pos = 0;
    bool inAttributes = false;
    std::string word;
    auto flushWord = [&] {
        if (word.empty())
            return;
        if (inAttributes) {
            const std::size_t eq = word.find('=');
            // A word without '=' is dropped. The cut is at the first '=', so A=B=C gives the value
            // B=C.
            if (eq != std::string::npos) {
                attributes[0]->AddLine(word.substr(0, eq));
                attributes[0]->AddLine(word.substr(eq + 1));
            }
        } else {
            gate->AddLine(word);
        }
        word.clear();
    };
    for (; pos <= text.size(); ++pos) {
        // One step past the end yields a blank, which flushes the last word.
        const char c = pos < text.size() ? text[pos] : ' ';
        if (!inAttributes && (c == ';' || c == ':')) {
            flushWord();
            gates.push_back(std::move(gate));
            gate = std::make_unique<Package>();
            if (c == ':') {
                inAttributes = true;
                attributes.push_back(std::make_unique<Package>());
            }
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            flushWord();
        } else {
            word += c;
        }
    }
    // Without a ':' the last gate is still open here, so even a line with only a name gives one
    // empty gate.
    if (!inAttributes)
        gates.push_back(std::move(gate));
}

ComponentInstance::ComponentInstance(std::int32_t componentIndex, int gateCount, std::int32_t part)
    : component(componentIndex)
{
    // Four gates give the part, three free entries and full 0; a count below 2 gives one entry
    // that is full at once.
    gateParts.assign(static_cast<std::size_t>(gateCount < 1 ? 1 : gateCount), kFreeGate);
    gateParts[0] = static_cast<std::uint32_t>(part);
    full = gateCount < 2 ? 1 : 0;
}

void ComponentInstance::serialize(platform::Archive& ar)
{
    platform::serializeDWordArray(ar, gateParts);
    if (ar.isStoring()) {
        ar << component << full;
    } else {
        ar >> component >> full;
        if (component < 0)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "component instance without a component");
    }
}

} // namespace browser
