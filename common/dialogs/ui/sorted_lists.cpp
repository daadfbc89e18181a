/*
 * Copies a widget's entries out, has NaturalInsertIndex find the place for a new text and inserts
 * it there, so each addition costs a pass over the whole list.
 */
#include "common/dialogs/ui/sorted_lists.h"

#include "common/natural_order.h"
#include "platform/qt_text.h"

#include <string>
#include <vector>

namespace korvalen {

namespace {

// The result keeps the list sorted only if its present entries already are; text_of hides where
// the widget keeps its texts.
template <typename TextOf>
int insert_index(int count, TextOf text_of, const QString& text)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(platform::fromQString(text_of(i)));
    return static_cast<int>(NaturalInsertIndex(entries, platform::fromQString(text)));
}

} // namespace

int CSortedListBox::AddStringSorted(const QString& text)
{
    const int at = insert_index(
        count(), [this](int i) { return item(i)->text(); }, text);
    insertItem(at, text);
    return at;
}

int CSortedComboBox::AddStringSorted(const QString& text)
{
    const int at = insert_index(
        count(), [this](int i) { return itemText(i); }, text);
    insertItem(at, text);
    return at;
}

} // namespace korvalen
