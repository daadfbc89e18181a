/*
 * Converts between the DSP streaming data and its stored or displayed forms: colour and unit
 * lists, preferences in the profile, label positions, script texts and value readouts. The Format
 * and Encode functions have Parse and Decode counterparts that read the same layout, so the two
 * sides must change together. BoundedDspPreferences is applied before saving and to what was read
 * from the profile. DspStreamList keeps the streamed entries in the order in which their labels
 * are made.
 */
#include "schematic/dialogs/dsp_streaming.h"

#include "common/eng_number.h"
#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace schematic {

namespace {

constexpr char kTab = '\t';
constexpr std::size_t kColorGroup = 5; // r , g , b

std::string TrimStreamText(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string LowerStreamName(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::uint32_t ColorOfGroup(const std::string& text, std::size_t at)
{
    // The components stand at offsets 0, 2 and 4 with the commas between them, which are not
    // checked. Bytes past the end count as 0, so a short group still gives a colour. Components
    // 10, 20 and 30 give 0x1E140A.
    auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])) : 0u;
    };
    return byte(0) | byte(2) << 8 | byte(4) << 16;
}

} // namespace

std::string FormatColorList(const std::vector<std::uint32_t>& colors)
{
    std::string text;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (i)
            text += kTab;
        // Each component is one raw byte, not digits, so it may itself equal a tab or zero. That
        // is why the text is stored as binary and read back by place.
        const std::uint32_t c = colors[i];
        text += static_cast<char>(c & 0xFF);
        text += ',';
        text += static_cast<char>((c >> 8) & 0xFF);
        text += ',';
        text += static_cast<char>((c >> 16) & 0xFF);
    }
    return text;
}

std::vector<std::uint32_t> ParseColorList(const std::string& text)
{
    // n groups take 5n bytes and n - 1 tabs, so the size plus one is a multiple of 6: two colours
    // take 11 bytes and start at 0 and 6. A cut at the tabs would split a component of value 9.
    std::vector<std::uint32_t> colors;
    // Groups of five bytes with a tab between them: read by place.
    if ((text.size() + 1) % (kColorGroup + 1) == 0) {
        for (std::size_t at = 0; at < text.size(); at += kColorGroup + 1)
            colors.push_back(ColorOfGroup(text, at));
        return colors;
    }
    // Any other text: cut at the tabs.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t tab = text.find(kTab, start);
        const std::size_t end = tab == std::string::npos ? text.size() : tab;
        colors.push_back(ColorOfGroup(text.substr(start, end - start), 0));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return colors;
}

std::string FormatTextList(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            text += kTab;
        std::string name = names[i];
        // A tab inside a name would be read back as the border between two names.
        std::replace(name.begin(), name.end(), kTab, ' ');
        text += name;
    }
    return text;
}

std::vector<std::string> ParseTextList(const std::string& text)
{
    std::vector<std::string> names;
    // Without this, an empty text would come back as one empty name.
    if (text.empty())
        return names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find(kTab, start);
        names.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return names;
        start = tab + 1;
    }
}

DspPreferences BoundedDspPreferences(DspPreferences p)
{
    p.fontHeight = std::clamp(p.fontHeight, kDspFontHeightMin, kDspFontHeightMax);
    p.refreshRate = std::clamp(p.refreshRate, kDspRefreshMin, kDspRefreshMax);
    p.numDigits = std::clamp(p.numDigits, kDspDigitsMin, kDspDigitsMax);
    // Surplus colours are dropped and missing ones become 0: three units with one colour get two
    // zeros.
    p.colors.resize(p.units.size(), 0);
    p.fillColor &= 0xFFFFFF;
    p.borderColor &= 0xFFFFFF;
    return p;
}

DspPreferences LoadDspPreferences(const std::string& profile, const std::string& section)
{
    DspPreferences p;
    const auto colorBytes = platform::getProfileBinary(profile, section, "DspColorArray");
    // The colour list also serves as the sign that preferences were stored: without it nothing
    // else is read and the defaults stand.
    if (!colorBytes || colorBytes->empty())
        return p;
    p.colors = ParseColorList(std::string(colorBytes->begin(), colorBytes->end()));
    const std::string units = platform::getProfileString(profile, section, "DspUnitArray", "");
    // An empty text keeps the default units; the bounding at the end then fits the number of
    // colours to them.
    if (!units.empty())
        p.units = ParseTextList(units);
    // The default is passed as the fallback, so an entry that is absent leaves it unchanged.
    p.fontHeight = platform::getProfileInt(profile, section, "DspFontHeight", p.fontHeight);
    p.refreshRate = platform::getProfileInt(profile, section, "DspRefRate", p.refreshRate);
    p.numDigits = platform::getProfileInt(profile, section, "DspNumDigits", p.numDigits);
    p.fillColor = static_cast<std::uint32_t>(
        platform::getProfileInt(profile, section, "DspFillColor", static_cast<int>(p.fillColor)));
    p.borderColor = static_cast<std::uint32_t>(
        platform::getProfileInt(profile, section, "DspBorderColor", static_cast<int>(p.borderColor)));
    return BoundedDspPreferences(std::move(p));
}

void SaveDspPreferences(const DspPreferences& prefs, const std::string& profile, const std::string& section)
{
    const DspPreferences p = BoundedDspPreferences(prefs);
    const std::string colors = FormatColorList(p.colors);
    platform::writeProfileBinary(profile, section, "DspColorArray", colors.data(), colors.size());
    platform::writeProfileString(profile, section, "DspUnitArray", FormatTextList(p.units));
    platform::writeProfileInt(profile, section, "DspFontHeight", p.fontHeight);
    platform::writeProfileInt(profile, section, "DspRefRate", p.refreshRate);
    platform::writeProfileInt(profile, section, "DspNumDigits", p.numDigits);
    platform::writeProfileInt(profile, section, "DspFillColor", static_cast<int>(p.fillColor));
    platform::writeProfileInt(profile, section, "DspBorderColor", static_cast<int>(p.borderColor));
}

std::string DspPositionPrefix(const std::string& drawingPath)
{
    const std::size_t slash = drawingPath.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? drawingPath : drawingPath.substr(slash + 1);
    const std::string lower = LowerStreamName(name);
    // Names are compared in lower case but cut from the original text. "amp_as_.dwg" and "amp.dwg"
    // both give "amp.", so they share remembered positions, while "amp.txt" gives "amp.txt.". A
    // file named only "_as_.dwg" falls through to the plain ending.
    const std::size_t backup = lower.rfind("_as_.dwg");
    if (backup != std::string::npos && backup > 0 && backup + 8 == lower.size())
        return name.substr(0, backup) + ".";
    const std::size_t dot = lower.rfind(".dwg");
    if (dot != std::string::npos && dot + 4 == lower.size())
        return name.substr(0, dot + 1);
    return name + ".";
}

std::vector<std::uint8_t> EncodeDspPosition(Point32 p)
{
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 4; ++i) {
        // Low byte first, x in bytes 0 to 3 and y in 4 to 7: an x of 258 is stored as 2, 1, 0, 0.
        // Going through unsigned keeps the bit pattern of negative coordinates.
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(p.x) >> (8 * i));
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(p.y) >> (8 * i));
    }
    return bytes;
}

std::optional<Point32> DecodeDspPosition(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != 8)
        return std::nullopt;
    std::uint32_t x = 0, y = 0;
    for (int i = 0; i < 4; ++i) {
        x |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
        y |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(4 + i)]) << (8 * i);
    }
    return Point32{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

std::optional<DspScript> ParseDspScript(const std::string& text)
{
    // The first line must be "dsp" in any case, ended by CR and LF. "DSP\r\na+b\r\nstreamto R5"
    // gives the expression "a+b" and the target "R5".
    if (text.size() < 5 || LowerStreamName(text.substr(0, 5)) != "dsp\r\n")
        return std::nullopt;
    const std::string rest = text.substr(5);
    const std::size_t at = rest.find("streamto ");
    if (at == std::string::npos)
        return std::nullopt;
    // 9 is the length of "streamto " with its space. Trimming comes before the test below, so a
    // part made only of blanks counts as empty.
    DspScript s{TrimStreamText(rest.substr(0, at)), TrimStreamText(rest.substr(at + 9))};
    if (s.expression.empty() || s.target.empty())
        return std::nullopt;
    return s;
}

std::int32_t DspQuadrant(Point32 label, Point32 target)
{
    // An equal x counts as right and an equal y as not above. A label at (10, 5) for a target at
    // (0, 0) gives 3, and one exactly on its target gives 2.
    const bool right = label.x >= target.x;
    const bool above = label.y > target.y;
    return right ? (above ? 3 : 2) : (above ? 1 : 4);
}

DspReadout SplitDspValue(double value, int digits)
{
    const std::string text = FormatEngNumberStr(value, digits, false);
    // "G" is the giga suffix the formatter writes.
    const std::size_t at = text.find_first_of("fpnumkMgG");
    DspReadout r;
    r.number = std::strtod(text.substr(0, at).c_str(), nullptr);
    if (at != std::string::npos)
        r.suffix = text.substr(at);
    return r;
}

void DspStreamList::AddTestPoint(const std::string& name, CDravDrwgItem* item)
{
    // Going in at the front moves the entries already there up by one, so the list must be
    // complete before labels are matched to it by index.
    m_entries.insert(m_entries.begin(), DspStreamEntry{name, item, {}});
}

bool DspStreamList::AddScriptValue(const std::string& expression, CDravDrwgItem* target)
{
    // Refusing a null target here means that a script entry has an item to point at.
    if (!target)
        return false;
    m_entries.push_back(DspStreamEntry{expression, target, {}});
    return true;
}

} // namespace schematic
