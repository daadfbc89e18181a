/*
 * Lays out one node's pins as text in padded columns: an optional header, one line for the first
 * pin, and a spacer plus a pin line for each later one. FormatNodeListing chooses the bars from a
 * pin's index and AppendLine sets them in place.
 */
#include "schematic/exports/node_listing.h"

namespace schematic {

namespace {

constexpr std::size_t kNodeWidth = 10;
constexpr std::size_t kPartWidth = 21;
constexpr std::size_t kPinWidth = 18;
constexpr std::size_t kBarWidth = 8;

void AppendPadded(std::string& out, const std::string& text, std::size_t width)
{
    out += text;
    if (text.size() < width)
        out.append(width - text.size(), ' ');
}

// One line: the three texts in their columns, then the bars of Z1 and Z2.
void AppendLine(std::string& out, const std::string& node, const std::string& part, const std::string& pin, char z1,
                char z2)
{
    AppendPadded(out, node, kNodeWidth);
    AppendPadded(out, part, kPartWidth);
    AppendPadded(out, pin, kPinWidth);
    AppendPadded(out, std::string(1, z1), kBarWidth);
    out += z2;
    out += '\n';
}

} // namespace

std::string FormatNodeListing(const std::vector<WireWrapPinEntry>& chain, bool withHeader, const std::string& nodeName)
{
    std::string out;
    if (withHeader) {
        AppendPadded(out, "Node", kNodeWidth);
        AppendPadded(out, "PartNum - Value", kPartWidth);
        AppendPadded(out, "RefDes - Pin", kPinWidth);
        AppendPadded(out, "Z1", kBarWidth);
        AppendPadded(out, "Z2", kBarWidth);
        out += "Z3\n\n";
    }
    const std::size_t count = chain.size();
    for (std::size_t i = 0; i < count; ++i) {
        const WireWrapPinEntry& entry = chain[i];
        const std::string pinText = entry.refDes + " - " + std::to_string(entry.pin);
        // The first pin has no wire before it, hence no spacer, and gets its Z1 bar even when it
        // is alone.
        if (i == 0) {
            AppendLine(out, nodeName, entry.partText, pinText, '|', ' ');
            continue;
        }
        // The spacer line carries the wire from the pin before into this one.
        const bool odd = i % 2 == 1;
        const char spacerZ1 = odd ? '|' : ' ';
        const char spacerZ2 = odd ? ' ' : '|';
        const bool last = i + 1 == count;
        AppendLine(out, "", "", "", spacerZ1, spacerZ2);
        // A middle pin touches the wires on both sides, the last one just the wire before it. With
        // three pins, pin 1 shows both bars, while the second spacer and pin 2 show Z2 alone.
        AppendLine(out, nodeName, entry.partText, pinText, last ? spacerZ1 : '|', last ? spacerZ2 : '|');
    }
    return out;
}

} // namespace schematic
