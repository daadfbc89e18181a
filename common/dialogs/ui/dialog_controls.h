#pragma once
// Small helpers the dialog windows share: controls named by their ids,
// found again by id (tests and the windows themselves).

#include <QString>
#include <QWidget>

namespace korvalen {

template <typename Widget>
Widget* NamedControl(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

template <typename Widget = QWidget>
Widget* FindControl(const QWidget& dialog, int id)
{
    return dialog.findChild<Widget*>(QString::number(id));
}

} // namespace korvalen
