/*
 * Shows facts about a drawing's file in read-only fields under an icon. The constructor taking a
 * drawing has DescribeDrawing gather the texts and delegates to the one taking texts, which builds
 * every widget, so both give the same window. Nothing is written back.
 */
#include "schematic/dialogs/ui/drawing_properties_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace schematic {

namespace {

QString ToQText(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

QLineEdit* Field(QWidget* parent, int id, const std::string& text)
{
    auto* f = new QLineEdit(ToQText(text), parent);
    f->setObjectName(QString::number(id));
    f->setReadOnly(true);
    // Wide enough to show the whole text (a long path up to a screen's half).
    const int wanted = f->fontMetrics().horizontalAdvance(f->text()) + 24;
    // The 24 leaves room around the text. A text 300 pixels wide asks for 324, while one of 700
    // would ask for 724 and is held to 640.
    f->setMinimumWidth(std::clamp(wanted, 240, 640));
    return f;
}

} // namespace

CDrawingPropertiesDlg::CDrawingPropertiesDlg(const CDravDrawing& drawing, QWidget* parent)
    : CDrawingPropertiesDlg(DescribeDrawing(drawing), parent)
{
}

CDrawingPropertiesDlg::CDrawingPropertiesDlg(const DrawingPropertiesText& text, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Drawing Properties");
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName("1620");
    const int iconId = text.readOnly ? 255 : 254;
    // The property only records the id; the picture itself comes from the Qt style.
    icon->setProperty("iconId", iconId);
    icon->setPixmap(
        style()->standardIcon(text.readOnly ? QStyle::SP_MessageBoxWarning : QStyle::SP_FileIcon).pixmap(32, 32));
    layout->addWidget(icon);
    auto* form = new QFormLayout;
    form->addRow("Drawing:", Field(this, 1336, text.drawing));
    form->addRow("Size:", Field(this, 1337, text.size));
    form->addRow("Created:", Field(this, 1338, text.created));
    form->addRow("Modified:", Field(this, 1339, text.modified));
    form->addRow("File Version:", Field(this, 1621, text.version));
    layout->addLayout(form);
    // There is no Cancel button, but closing the window or pressing Esc still rejects, so DoModal
    // can return 2.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(box);
}

int CDrawingPropertiesDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace schematic
