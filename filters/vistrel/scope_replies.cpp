/*
 * Turns an oscilloscope's text replies into channel states, units, titles and numbers, keeping no
 * state between calls. The unit and waveform title parsers work on the text inside the leading
 * quote, and the channel list relies on parseInt for each state. Input that cannot be read gives
 * an empty optional, a default unit or a skipped list item, not an exception. The number parsers
 * look at no more than the first 256 characters and ignore what follows the number.
 */
#include "filters/vistrel/scope_replies.h"

#include "platform/text.h"

#include <cerrno>
#include <cstdlib>

namespace filters::vistrel {

namespace {

// The text inside a reply's leading quote: from its second character up to
// the next double quote (or the end). Empty when it does not start with one.
std::string_view quotedText(std::string_view reply)
{
    if (reply.empty() || reply.front() != '"')
        return {};
    reply.remove_prefix(1);
    return reply.substr(0, reply.find('"'));
}

bool containsNoCase(std::string_view text, std::string_view word)
{
    // Only text is lowered, so word must be given in lower case.
    return platform::asciiLower(text).find(word) != std::string::npos;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits an item into a name and a number: " CH1 1" gives "CH1" and 1. An item without a name or
// without a number gives nothing.
std::optional<ChannelState> parseChannelItem(std::string_view item)
{
    std::size_t at = 0;
    while (at < item.size() && isBlank(item[at]))
        ++at;
    std::size_t end = at;
    while (end < item.size() && !isBlank(item[end]))
        ++end;
    if (end == at)
        return std::nullopt;
    const std::optional<int> state = parseInt(item.substr(end));
    if (!state)
        return std::nullopt;
    return ChannelState{std::string(item.substr(at, end - at)), *state};
}

} // namespace

std::vector<ChannelState> parseChannelList(std::string_view reply)
{
    // Drops everything up to the last colon, so ":SELECT:CH1 1;MATH 0" is read as "CH1 1;MATH 0".
    if (const std::size_t colon = reply.rfind(':'); colon != std::string_view::npos)
        reply.remove_prefix(colon + 1);
    std::vector<ChannelState> channels;
    while (!reply.empty()) {
        // Without a further semicolon, find gives npos; taking the smaller value makes the last
        // item run to the end. The same limit below keeps remove_prefix within the text.
        const std::size_t semi = std::min(reply.find(';'), reply.size());
        if (std::optional<ChannelState> item = parseChannelItem(reply.substr(0, semi)))
            channels.push_back(std::move(*item));
        reply.remove_prefix(std::min(semi + 1, reply.size()));
    }
    return channels;
}

std::string identificationTitle(std::string_view reply)
{
    // Keeps the first two comma-separated fields: "A,B,C,D" becomes "A,B". A reply with fewer than
    // two commas is kept whole.
    const std::size_t first = reply.find(',');
    const std::size_t second = first == std::string_view::npos ? first : reply.find(',', first + 1);
    if (second != std::string_view::npos)
        reply = reply.substr(0, second);
    return platform::trimmedRight(reply);
}

XUnit parseXUnit(std::string_view reply)
{
    const std::string_view unit = quotedText(reply);
    // The whole unit is compared here, as a search for "s" would match many other words.
    if (platform::equalsNoCase(unit, "s"))
        return {UnitCode::Time, "time"};
    if (platform::equalsNoCase(unit, "hz"))
        return {UnitCode::Frequency, "frequency"};
    return {};
}

UnitCode parseYUnit(std::string_view reply)
{
    const std::string_view unit = quotedText(reply);
    if (containsNoCase(unit, "volt"))
        return UnitCode::Voltage;
    if (containsNoCase(unit, "amp"))
        return UnitCode::Current;
    if (containsNoCase(unit, "db"))
        return UnitCode::Decibels;
    return UnitCode::None;
}

std::optional<std::string> waveformTitle(std::string_view instrumentTitle, std::string_view reply)
{
    const std::string_view id = quotedText(reply);
    const std::size_t first = id.find(',');
    if (first == 0 || first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = id.find(',', first + 1);
    // At least three commas are needed, so that last lies beyond second. With the instrument title
    // "T", "a,b,c,d" gives "T,b,d": the second and last fields, each with its comma.
    const std::size_t last = id.rfind(',');
    if (second == std::string_view::npos || last <= second)
        return std::nullopt;
    std::string title(instrumentTitle);
    title.append(id.substr(first, second - first));
    title.append(id.substr(last));
    return title;
}

std::optional<double> parseReal(std::string_view reply)
{
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string text(reply.substr(0, 256));
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> parseUnsigned(std::string_view reply)
{
    // strtoull skips leading blanks and accepts a minus sign, wrapping the value round, so the
    // blanks are trimmed first to let the sign be seen and refused.
    const std::string text = platform::trimmedLeft(reply.substr(0, 256));
    if (text.empty() || text.front() == '-')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<int> parseInt(std::string_view reply)
{
    const std::string text(reply.substr(0, 256));
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success. The explicit limits matter
    // where long is wider than 32 bits.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < -2147483647L - 1 || value > 2147483647L)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace filters::vistrel
