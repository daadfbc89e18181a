// The pieces the programs' About sheets are made of: the sheet's fonts, a
// line of text, and the page of installed component paths (read-only
// fields, one row each).
#pragma once

#include "platform/qt_text.h"

#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>

namespace korvalen {

inline QFont AboutSheetFont(int points)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(points);
    font.setWeight(QFont::Normal);
    return font;
}

inline QLabel* AboutSheetText(const QString& text, const QFont& font, Qt::Alignment align, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(align);
    label->setWordWrap(true);
    return label;
}

// A page with one read-only field per (caption, path) row; fields receives
// the fields in row order (it holds as many as rows).
template <class Rows, class Fields>
QWidget* AboutComponentsPage(const Rows& rows, Fields& fields)
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fields[i] = new QLineEdit(platform::toQString(*rows[i].second), page);
        fields[i]->setReadOnly(true);
        layout->addRow(QString::fromLatin1(rows[i].first), fields[i]);
    }
    return page;
}

} // namespace korvalen
