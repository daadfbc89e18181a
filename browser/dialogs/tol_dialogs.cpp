/*
 * Keeps the statements in working order in statements_ and a sorted view of them in lines_, where
 * each line holds its statement's index. Add and Remove must change both together, then set
 * currentLine_ and refresh editText_ through ShowCurrent. Modify is a Remove followed by an Add.
 */
#include "browser/dialogs/tol_dialogs.h"

#include "browser/netlist/tol_statement.h"
#include "platform/text.h"

#include <algorithm>

namespace browser {

namespace {

bool LineBefore(const ToleranceDefinitionsEditor::Line& a, const ToleranceDefinitionsEditor::Line& b)
{
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(), [](char x, char y) {
        return platform::asciiLower(x) < platform::asciiLower(y);
    });
}

} // namespace

ToleranceDefinitionsEditor::ToleranceDefinitionsEditor(std::vector<std::string> definitions)
    : statements_(std::move(definitions))
{
    // The index is stored before sorting, because afterwards a line's place no longer tells which
    // statement it shows. The stable sort keeps texts that differ only in case in working order.
    for (std::size_t i = 0; i < statements_.size(); ++i)
        lines_.push_back({statements_[i], static_cast<int>(i)});
    std::stable_sort(lines_.begin(), lines_.end(), LineBefore);
    currentLine_ = lines_.empty() ? -1 : 0;
    ShowCurrent();
}

void ToleranceDefinitionsEditor::ShowCurrent()
{
    editText_ = currentLine_ < 0
                    ? std::string()
                    : statements_[static_cast<std::size_t>(lines_[static_cast<std::size_t>(currentLine_)].statement)];
}

void ToleranceDefinitionsEditor::SelectLine(int line)
{
    if (statements_.empty())
        return;
    currentLine_ = line >= 0 && line < static_cast<int>(lines_.size()) ? line : 0;
    ShowCurrent();
}

bool ToleranceDefinitionsEditor::Add(std::string_view text)
{
    if (text.empty() || !ConfirmTolStatement(text))
        return false;
    statements_.emplace_back(text);
    const Line added{statements_.back(), static_cast<int>(statements_.size()) - 1};
    // A sorted list puts a new line after the lines it equals.
    const auto at = std::upper_bound(lines_.begin(), lines_.end(), added, LineBefore) - lines_.begin();
    lines_.insert(lines_.begin() + at, added);
    currentLine_ = static_cast<int>(at);
    ShowCurrent();
    return true;
}

void ToleranceDefinitionsEditor::Remove()
{
    if (statements_.empty() || currentLine_ < 0)
        return;
    const int removed = lines_[static_cast<std::size_t>(currentLine_)].statement;
    // Erasing a statement shifts the later ones down, so their lines must follow: removing index 1
    // of three turns index 2 into 1 and leaves 0 alone.
    for (Line& l : lines_)
        if (l.statement > removed)
            --l.statement;
    statements_.erase(statements_.begin() + removed);
    lines_.erase(lines_.begin() + currentLine_);
    if (lines_.empty())
        currentLine_ = -1;
    else if (currentLine_ >= static_cast<int>(lines_.size()))
        currentLine_ = static_cast<int>(lines_.size()) - 1;
    ShowCurrent();
}

bool ToleranceDefinitionsEditor::Modify(std::string_view text)
{
    if (!ConfirmTolStatement(text))
        return false;
    // Copied first because text may be a view of editText_, which Remove overwrites.
    const std::string kept(text);
    Remove();
    return Add(kept);
}

bool ToleranceDefinitionsEditor::Commit(std::string_view text, std::vector<std::string>& definitions) const
{
    definitions = statements_;
    return ConfirmTolStatement(text);
}

} // namespace browser
