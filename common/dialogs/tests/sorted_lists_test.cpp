// The natural-order list and combo boxes: entries stand in natural order
// whatever order they were added in, and a new entry goes before equal ones.
#include "common/dialogs/ui/sorted_lists.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>

namespace korvalen {
namespace {

// Puts the same texts into a list box and a combo box and holds both to one order. The two
// texts_of overloads read a widget from top to bottom into a string list, so its whole content can
// be compared at once. One test checks the final order of several sets, the other the index each
// insertion answers.
QStringList texts_of(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

QStringList texts_of(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i);
    return out;
}

struct OrderCase {
    QStringList added;
    QStringList expected;
};

// Digits compare by value, letters without regard to case, and @ sorts after the letters.
// 4294967296 is 2 to the 32nd: a 32-bit number would wrap to 0 and sort before 9.
const OrderCase kOrderCases[] = {
    {{"U2", "U10", "U1"}, {"U1", "U2", "U10"}},
    {{"R9", "R10", "r2", "R1"}, {"R1", "r2", "R9", "R10"}},
    {{"v(10)", "v(2)", "v(1)"}, {"v(1)", "v(2)", "v(10)"}},
    {{"x@", "xz", "xa"}, {"xa", "xz", "x@"}},
    {{"n4294967297", "n4294967296", "n9"}, {"n9", "n4294967296", "n4294967297"}},
};

TEST(SortedLists, EntriesStandInNaturalOrder)
{
    for (const OrderCase& c : kOrderCases) {
        CNaturalListBox list;
        CSortedComboBox combo;
        for (const QString& text : c.added) {
            list.InsertSorted(text);
            combo.AddStringSorted(text);
        }
        EXPECT_EQ(texts_of(list), c.expected) << c.added.join(",").toStdString();
        EXPECT_EQ(texts_of(combo), c.expected) << c.added.join(",").toStdString();
    }
}

TEST(SortedLists, InsertionAnswersTheIndexAndGoesBeforeEqualEntries)
{
    CSortedListBox list;
    CSortedComboBox combo;
    for (const char* text : {"U1", "U2", "U10"}) {
        list.AddStringSorted(text);
        combo.AddStringSorted(text);
    }
    struct Step {
        const char* text;
        int index;
    } steps[] = {{"u2", 1}, {"U02", 1}, {"U0", 0}, {"zz", 6}, {"U", 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(list.AddStringSorted(step.text), step.index) << step.text;
        EXPECT_EQ(list.item(step.index)->text(), step.text);
        EXPECT_EQ(combo.AddStringSorted(step.text), step.index) << step.text;
        EXPECT_EQ(combo.itemText(step.index), step.text);
    }
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
