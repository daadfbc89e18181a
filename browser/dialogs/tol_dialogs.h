// The rules of the "Tolerance Definitions" dialog, which edits a working
// copy of the drawing's ".tol" statements (written back only by OK), and
// the numbers the "Set Tolerance" dialog exchanges for one measurement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

class ToleranceDefinitionsEditor {
public:
    // One line of the list: a statement and its index in the working copy.
    // Lines are sorted by text, without regard to case.
    struct Line {
        std::string text;
        int statement = 0;
    };

    // Starts with a copy of the definitions; the top line is current and
    // its statement shown.
    explicit ToleranceDefinitionsEditor(std::vector<std::string> definitions);

    const std::vector<std::string>& statements() const { return statements_; }
    const std::vector<Line>& lines() const { return lines_; }
    // The selected line; -1 when the list is empty.
    int currentLine() const { return currentLine_; }
    // The text the statement edit shows.
    const std::string& editText() const { return editText_; }

    // The user picked a line (an invalid one: the top line).
    void SelectLine(int line);
    // Checks text (telling the user its fault) and appends it; nothing when
    // the text is empty or faulty. True when added.
    bool Add(std::string_view text);
    // Removes the current statement; the line at the same place (the last
    // one when the removed line was last) becomes current.
    void Remove();
    // Checks text, removes the current statement and adds text in its place
    // (at the end of the working copy). True when changed.
    bool Modify(std::string_view text);
    // OK: the working copy replaces definitions; then the edit's text is
    // checked, and true means the dialog may close.
    bool Commit(std::string_view text, std::vector<std::string>& definitions) const;

private:
    void ShowCurrent();

    std::vector<std::string> statements_;
    std::vector<Line> lines_;
    int currentLine_ = -1;
    std::string editText_;
};

// The limits and nominal value of one measurement; the caller fills them
// before "Set Tolerance" runs and reads them back after OK. Absolute and
// percent values are not related here.
struct ToleranceLimits {
    double highAbsolute = 0;
    double highPercent = 0;
    double lowAbsolute = 0;
    double lowPercent = 0;
    double nominal = 0;
    // Names the nominal value; empty when there is no following measurement
    // ("Next" is then not offered).
    std::string nominalLabel;
};

} // namespace browser
