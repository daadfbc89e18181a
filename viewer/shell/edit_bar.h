// The rules of the Command and Output windows (edit bars): appending output
// within the window's text limit, the titles and prompts of the two bars,
// the image of the button that hides or shows the other bars of a side, and
// how edit bars on one side share its length.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viewershell {

inline constexpr int kCommandBarId = 145;
inline constexpr int kOutputBarId = 146;
inline constexpr const char* kCommandBarText = "Window for entering Plotvane commands.\nCommands";
inline constexpr const char* kOutputBarText = "Output data from the current session.\nOutput Record";
// The text limit of an edit window that nobody sets one for.
inline constexpr std::size_t kDefaultEditTextLimit = 32767;

// The title of a bar text (after its first line break; the whole text when
// it has none) and its status-bar prompt (before the line break).
std::string EditBarTitle(std::string_view barText);
std::string EditBarPrompt(std::string_view barText);

// The text of an edit window as the append rule sees it; the window keeps it
// in place, so that appending never copies what is already there.
class EditTextBuffer {
public:
    virtual ~EditTextBuffer() = default;
    virtual std::size_t Length() const = 0;
    // Position of the first line feed at or after from; npos when none.
    virtual std::size_t FindLineFeed(std::size_t from) const = 0;
    virtual void RemoveFront(std::size_t count) = 0;
    virtual void Clear() = 0;
    // Appends at the end and shows the end.
    virtual void Append(std::string_view text) = 0;
};

// A buffer over a string, for headless callers.
class StringTextBuffer : public EditTextBuffer {
public:
    std::string text;
    std::size_t Length() const override { return text.size(); }
    std::size_t FindLineFeed(std::size_t from) const override { return text.find('\n', from); }
    void RemoveFront(std::size_t count) override { text.erase(0, count); }
    void Clear() override { text.clear(); }
    void Append(std::string_view more) override { text.append(more); }
};

// Answers of the question asked when one output is longer than the window.
enum class OversizeChoice { Beginning = 1001, End = 1002, Cancel = 1003, NoAnswer = 0 };
inline constexpr const char* kOversizeQuestion =
    "The data is larger than the window buffer.\nDo you want to display the beginning or the end?";
using OversizeAsker = std::function<OversizeChoice(const std::string& question)>;

// Appends text to the buffer, keeping it within limit − 1 characters: when
// the new text fits, whole lines are dropped from the front; a text as long
// as the window clears it; a longer one asks whether to show its beginning
// or its end (no asker, or no answer: the beginning). True only after "End".
bool AppendEditText(EditTextBuffer& buffer, std::string_view text, std::size_t limit, const OversizeAsker& ask);

// The toggle button's arrow: on a top or bottom side left when every other
// edit bar of the side is hidden, else right; on a left or right side down
// when all others are hidden, else up.
enum class ToggleArrow { Left, Right, Up, Down };
ToggleArrow EditBarToggleArrow(bool horizontalSide, bool othersAllHidden);

// Sizes of the edit bars sharing one side of the given length: in
// proportion to their current lengths, or equal shares when one of them has
// no size yet or was just shown again.
struct EditBarShare {
    int length = 0;
    bool reset = false; // hidden since the last layout
};
std::vector<int> ShareSideLength(int sideLength, const std::vector<EditBarShare>& bars);

} // namespace viewershell
