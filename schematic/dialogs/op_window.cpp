/*
 * Turns a cross-probing reply into a title with name and value rows, and turns such rows back into
 * clipboard text. The reply is trimmed as a whole first. Mode 0 then reads it as a single "name =
 * value", while other modes go through it line by line.
 */
#include "schematic/dialogs/op_window.h"

namespace schematic {

namespace {

constexpr const char* kBlanks = " \t\r\n";

std::string TrimRight(const std::string& s, const char* chars = kBlanks)
{
    const std::size_t end = s.find_last_not_of(chars);
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string TrimLeft(const std::string& s)
{
    const std::size_t start = s.find_first_not_of(kBlanks);
    return start == std::string::npos ? std::string() : s.substr(start);
}

// "name = value": the blank before '=' goes with it; the value keeps what
// follows '=' but its trailing blanks. A reply without '=' is all name.
OpWindowContents ParseNodeVoltage(const std::string& text)
{
    OpWindowContents c;
    c.title = "Node Voltage";
    const std::size_t p = text.find('=');
    if (p == std::string::npos) {
        c.rows.emplace_back(text, "");
        return c;
    }
    c.rows.emplace_back(text.substr(0, p > 0 ? p - 1 : 0), TrimRight(text.substr(p + 1), " \t"));
    return c;
}

// Matches the words anywhere in the name and in lower case only, so "dnodeprime" is skipped but
// "Node" is kept.
bool Skipped(const std::string& name)
{
    return name.find("node") != std::string::npos || name.find("prime") != std::string::npos;
}

} // namespace

OpWindowContents ParseOperatingPointReply(const std::string& reply, int mode)
{
    const std::string text = TrimLeft(TrimRight(reply));
    if (mode == 0)
        return ParseNodeVoltage(text);
    OpWindowContents c;
    // A reply of a single line has no rows, and the whole line becomes the title.
    if (text.find('\n') == std::string::npos) {
        c.title = text;
        return c;
    }
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Trimming each line also removes the '\r' that a CR LF line end leaves before the '\n'.
        const std::string line = TrimLeft(TrimRight(text.substr(start, end - start)));
        start = end + 1;
        if (first) {
            c.title = line;
            first = false;
            continue;
        }
        // The name ends at the first blank or tab. "gm 1.2m" gives "gm" and "1.2m"; empty lines
        // and lines of one word have no gap and add no row.
        const std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos)
            continue;
        const std::string name = line.substr(0, gap);
        if (!Skipped(name))
            c.rows.emplace_back(name, TrimRight(line.substr(gap + 1)));
    }
    return c;
}

std::string OpValuesClipboardText(const OpWindowContents& contents)
{
    std::string text;
    for (const auto& [name, value] : contents.rows)
        text += name + "=" + value + "\n";
    return text;
}

} // namespace schematic
