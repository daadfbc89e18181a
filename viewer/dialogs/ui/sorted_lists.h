// A list box and a combo box that keep their entries in natural order as
// strings are added (v(2) before v(10), case ignored).
#pragma once

#include <QComboBox>
#include <QListWidget>

namespace viewerdlg {

class CSortedListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // The index the text was inserted at: before the first entry that
    // orders with or after it.
    int AddStringSorted(const QString& text);
};

class CSortedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    int AddStringSorted(const QString& text);
};

} // namespace viewerdlg
