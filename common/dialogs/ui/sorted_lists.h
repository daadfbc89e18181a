// A list box and a combo box that keep their entries in natural order as
// texts are added (U2 before U10, letters without regard to case), and the
// editor's name for the list box.
#pragma once

#include <QComboBox>
#include <QListWidget>

namespace korvalen {

class CSortedListBox : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Inserts the text before the first entry that orders with or after it
    // (so before equal entries), else at the end; answers its index.
    int AddStringSorted(const QString& text);
    // The same insertion under the name the editor's dialogs use.
    int InsertSorted(const QString& text) { return AddStringSorted(text); }
};

// The editor's dialogs call the natural-order list box by this name.
using CNaturalListBox = CSortedListBox;

class CSortedComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    int AddStringSorted(const QString& text);
};

} // namespace korvalen
