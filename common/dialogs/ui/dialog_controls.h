#pragma once
// Small helpers the dialog windows share: controls named by their ids,
// found again by id (tests and the windows themselves).

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace korvalen {

template <typename Widget>
Widget* NamedControl(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// A push button with its text, named by its id.
inline QPushButton* NamedButton(const char* text, int id)
{
    return NamedControl(new QPushButton(QString::fromLatin1(text)), id);
}

// A line the user reads but does not edit, named by its id.
inline QLineEdit* ReadOnlyLine(int id)
{
    auto* line = NamedControl(new QLineEdit, id);
    line->setReadOnly(true);
    return line;
}

template <typename Widget = QWidget>
Widget* FindControl(const QWidget& dialog, int id)
{
    return dialog.findChild<Widget*>(QString::number(id));
}

} // namespace korvalen
