/*
 * Lets the user pick a standard sheet, its orientation and the units in which sizes are listed.
 * Each user action is stored in m_choice at once, and the caller reads Choice after DoModal
 * returns. Cancel does not roll m_choice back, so its content counts only when DoModal answers
 * IDOK.
 */
#include "schematic/dialogs/ui/page_size_dialog.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

// Makes the two buttons exclusive and stacks them in a titled box. The layout gives the buttons to
// the box, but the button group is not a widget and belongs to no layout, so owner must be the
// object that deletes it.
QGroupBox* RadioGroup(const QString& title, QRadioButton* first, QRadioButton* second, QObject* owner)
{
    auto* box = new QGroupBox(title);
    auto* rows = new QVBoxLayout(box);
    rows->addWidget(first);
    rows->addWidget(second);
    auto* group = new QButtonGroup(owner);
    group->addButton(first);
    group->addButton(second);
    return box;
}

} // namespace

CPageSizeDlg::CPageSizeDlg(SheetSize page, int orientation, SheetUnits units, QWidget* parent)
    : QDialog(parent), m_choice(page, orientation, units), m_sizes(NamedControl(new QComboBox, kSizeList)),
      m_inches(NamedControl(new QRadioButton(QStringLiteral("Inches")), kInches)),
      m_millimetres(NamedControl(new QRadioButton(QStringLiteral("mm")), kMillimetres)),
      m_portrait(NamedControl(new QRadioButton(QStringLiteral("Portrait")), kPortraitButton)),
      m_landscape(NamedControl(new QRadioButton(QStringLiteral("Landscape")), kLandscapeButton))
{
    setWindowTitle(QStringLiteral("Drawing Page Size"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Page Size:")), 0, 0);
    grid->addWidget(m_sizes, 0, 1, 1, 2);
    grid->addWidget(RadioGroup(QStringLiteral("Units"), m_inches, m_millimetres, this), 1, 1);
    grid->addWidget(RadioGroup(QStringLiteral("Orientation:"), m_portrait, m_landscape, this), 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    m_inches->setChecked(units == SheetUnits::Inches);
    // Any unit other than inches selects mm, so exactly one of the two is checked.
    m_millimetres->setChecked(units != SheetUnits::Inches);
    m_portrait->setChecked(m_choice.Orientation() == kPortraitButton);
    m_landscape->setChecked(m_choice.Orientation() == kLandscapeButton);
    FillSizes();

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_inches, &QRadioButton::clicked, this, [this] {
        // The units must be stored before the refill, because FillSizes reads them from m_choice
        // to word the entries.
        m_choice.SetUnits(SheetUnits::Inches);
        FillSizes();
    });
    connect(m_millimetres, &QRadioButton::clicked, this, [this] {
        m_choice.SetUnits(SheetUnits::Millimetres);
        FillSizes();
    });
    connect(m_portrait, &QRadioButton::clicked, this, [this] { m_choice.SetOrientation(kPortraitButton); });
    connect(m_landscape, &QRadioButton::clicked, this, [this] { m_choice.SetOrientation(kLandscapeButton); });
    // The activated signal comes only from a user's pick. FillSizes clears and refills the box in
    // code, and a signal that also reported those changes would overwrite the stored sheet with
    // passing indexes such as -1.
    connect(m_sizes, &QComboBox::activated, this, [this](int index) { m_choice.SetSheetIndex(index); });
}

int CPageSizeDlg::DoModal()
{
    // Turns Qt's 1 and 0 into the 1 and 2 that callers expect.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPageSizeDlg::FillSizes()
{
    // The index comes from m_choice and is restored at the end, because clearing resets the box to
    // -1 and the first added entry becomes current. With sheet 3 chosen, the box goes to -1, then
    // 0, then back to 3.
    const int index = m_choice.SheetIndex();
    m_sizes->clear();
    // Entries are added in sheet order, since the position in the list is passed to SetSheetIndex
    // as the sheet's index.
    for (int i = 0; i < kSheetCount; ++i)
        m_sizes->addItem(platform::toQString(SheetEntryText(i, m_choice.Units())));
    m_sizes->setCurrentIndex(index);
}

} // namespace schematic
