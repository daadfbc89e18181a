#include "viewer/shell/edit_bar.h"

#include <algorithm>

namespace viewershell {
namespace {

// Drops everything up to and including the first line feed at or after
// from, so that the text starts with a whole line (unless that line feed is
// one of the last two characters); returns how much goes.
std::size_t whole_line_start(const EditTextBuffer& buffer, std::size_t from)
{
    std::size_t length = buffer.Length();
    std::size_t lf = buffer.FindLineFeed(from);
    if (lf != std::string::npos && lf + 2 < length)
        return lf + 1;
    return from;
}

// The end of text as the window would show it: its last limit characters,
// from the first whole line on.
std::string_view tail_from_whole_line(std::string_view text, std::size_t limit)
{
    std::string_view tail = text.substr(text.size() - limit);
    std::size_t lf = tail.find('\n');
    if (lf != std::string_view::npos && lf + 2 < tail.size())
        tail.remove_prefix(lf + 1);
    return tail;
}

} // namespace

std::string EditBarTitle(std::string_view barText)
{
    std::size_t lf = barText.find('\n');
    return std::string(lf == std::string_view::npos ? barText : barText.substr(lf + 1));
}

std::string EditBarPrompt(std::string_view barText)
{
    return std::string(barText.substr(0, barText.find('\n')));
}

bool AppendEditText(EditTextBuffer& buffer, std::string_view text, std::size_t limit, const OversizeAsker& ask)
{
    std::size_t room = limit > 0 ? limit - 1 : 0;
    std::size_t length = buffer.Length();
    bool end = false;
    if (length + text.size() > room) {
        if (text.size() < room) {
            // Searching from the last dropped character keeps a cut that
            // already falls on a line start from dropping one more line.
            std::size_t over = length + text.size() - room;
            buffer.RemoveFront(std::max(over, whole_line_start(buffer, over - 1)));
        } else {
            if (text.size() > room) {
                OversizeChoice choice = ask ? ask(kOversizeQuestion) : OversizeChoice::NoAnswer;
                if (choice == OversizeChoice::Cancel)
                    return false;
                end = choice == OversizeChoice::End;
                text = end ? tail_from_whole_line(text, room) : text.substr(0, room);
            }
            buffer.Clear();
        }
    }
    buffer.Append(text);
    return end;
}

ToggleArrow EditBarToggleArrow(bool horizontalSide, bool othersAllHidden)
{
    if (horizontalSide)
        return othersAllHidden ? ToggleArrow::Left : ToggleArrow::Right;
    return othersAllHidden ? ToggleArrow::Down : ToggleArrow::Up;
}

std::vector<int> ShareSideLength(int sideLength, const std::vector<EditBarShare>& bars)
{
    std::vector<int> sizes(bars.size(), 0);
    if (bars.empty())
        return sizes;
    long long sum = 0;
    bool equal = false;
    for (const EditBarShare& bar : bars) {
        sum += bar.length;
        equal = equal || bar.reset || bar.length <= 0;
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (equal || sum <= 0)
            sizes[i] = sideLength / static_cast<int>(bars.size());
        else
            sizes[i] = static_cast<int>(static_cast<double>(bars[i].length) * sideLength / static_cast<double>(sum));
    }
    return sizes;
}

} // namespace viewershell
