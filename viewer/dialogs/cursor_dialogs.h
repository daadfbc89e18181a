// The rules of the Select Cursors and Delete Cursor dialogs: the two lists
// of cursor numbers (sorted as text, so that "10" comes before "2"), which
// never offer the number chosen in the other list, adding a cursor number
// and deleting one. The widgets (ui/cursor_dialogs.h) show these lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace viewerdlg {

// A list box sorted as text, with its selection.
class SortedTextList {
public:
    void Clear();
    void Add(const std::string& text);
    // Removes the entry with exactly that text; false when there was none.
    bool Remove(const std::string& text);
    bool Select(const std::string& text);
    const std::vector<std::string>& Items() const { return items_; }
    // The selected text, empty when none.
    std::string Selected() const;
    int SelectedIndex() const { return selected_; }

private:
    std::vector<std::string> items_;
    int selected_ = -1;
};

// The lowest cursor number from `from` on that is not in use.
unsigned FreeCursorNumber(const std::vector<unsigned>& used, unsigned from);

class SelectCursorsModel {
public:
    // new_cursor: asked for a free number from the given one on.
    SelectCursorsModel(std::vector<unsigned> cursor_ids, int first, int second,
                       std::function<unsigned(unsigned)> new_cursor);

    const SortedTextList& FirstList() const { return first_list_; }
    const SortedTextList& SecondList() const { return second_list_; }
    const std::vector<unsigned>& CursorIds() const { return cursor_ids_; }
    std::vector<unsigned>& CursorIds() { return cursor_ids_; }
    int First() const { return first_; }
    int Second() const { return second_; }
    // "&Delete..." is offered only beyond cursors 0 and 1.
    bool DeleteEnabled() const { return cursor_ids_.size() >= 3; }

    // A selection change in list 1190 or 1191 (by text).
    void SelectFirst(const std::string& text);
    void SelectSecond(const std::string& text);
    // "&Add Cursor": the new number.
    unsigned AddCursor();
    // After the Delete Cursor dialog ended with OK: the pair is replaced
    // where its numbers went, and the lists are filled again.
    void AfterDelete();
    // OK: the pair read from the lists' selections; false when a list has
    // no number selected.
    bool Accept();

private:
    void FillLists();

    std::vector<unsigned> cursor_ids_;
    int first_;
    int second_;
    std::function<unsigned(unsigned)> new_cursor_;
    SortedTextList first_list_, second_list_;
};

class DeleteCursorModel {
public:
    explicit DeleteCursorModel(std::vector<unsigned>& cursor_ids);
    const SortedTextList& List() const { return list_; }
    void Select(const std::string& text) { list_.Select(text); }
    // The question asked before deleting the selected number (empty: none selected).
    std::string Question() const;
    static constexpr const char* kCaption = "Delete Cursor";
    // The answer Yes: the first entry from index 2 on with the selected
    // number leaves the caller's list; false when nothing was removed.
    bool Delete();

private:
    std::vector<unsigned>& cursor_ids_;
    SortedTextList list_;
};

} // namespace viewerdlg
