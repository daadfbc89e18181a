/*
 * Lets the user pick the grid spacing, its units and the dot display, and keeps the answer in a
 * GridSizeChoice. Clicks write to that object at once, and the caller reads it through Choice
 * after the window closes. Checking a button from code does not emit clicked, so the constructor
 * can show the starting state without changing the choice. Spacing labels depend on the units and
 * are rebuilt when the units change.
 */
#include "schematic/dialogs/ui/grid_size_dialog.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace schematic {

namespace {

// Stacks the buttons in a titled box and ties them together in a QButtonGroup. The group belongs
// to owner, not to the box, which is how the constructor finds it again with findChildren; the box
// gets its parent when it is added to a layout.
QGroupBox* GroupOf(const QString& title, std::initializer_list<QRadioButton*> buttons, QObject* owner)
{
    auto* box = new QGroupBox(title);
    auto* rows = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    for (QRadioButton* b : buttons) {
        rows->addWidget(b);
        group->addButton(b);
    }
    return box;
}

} // namespace

CGridSizeDlg::CGridSizeDlg(double pitch, int unitsButton, bool allDots, QWidget* parent)
    : QDialog(parent), m_choice(pitch, unitsButton, allDots),
      m_inches(NamedControl(new QRadioButton(QStringLiteral("Inches")), kGridUnitsInches)),
      m_millimetres(NamedControl(new QRadioButton(QStringLiteral("mm")), kGridUnitsMillimetres)),
      m_allDots(NamedControl(new QRadioButton(QStringLiteral("All dots")), kAllDots)),
      m_sparseDots(NamedControl(new QRadioButton(QStringLiteral("Sparse dots")), kSparseDots))
{
    setWindowTitle(QStringLiteral("Grid Size"));
    for (int i = 0; i < kShownSpacings; ++i) {
        // Control ids run on from the first spacing button, so index 3 gets the first id plus 3.
        // The index is also what ChooseSpacing receives.
        m_spacings[i] = NamedControl(new QRadioButton, kFirstGridSpacingButton + i);
        connect(m_spacings[i], &QRadioButton::clicked, this, [this, i] { m_choice.ChooseSpacing(i); });
    }
    // The four entries are written out by hand and must be extended if kShownSpacings grows.
    auto* spacingBox =
        GroupOf(QStringLiteral("Grid Spacing"), {m_spacings[0], m_spacings[1], m_spacings[2], m_spacings[3]}, this);
    auto* body = new QHBoxLayout;
    body->addWidget(spacingBox);
    body->addWidget(GroupOf(QStringLiteral("Units"), {m_inches, m_millimetres}, this));
    body->addWidget(GroupOf(QStringLiteral("Display"), {m_allDots, m_sparseDots}, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);

    // A starting spacing the window does not show leaves every spacing
    // button clear, which an exclusive group cannot.
    for (QButtonGroup* group : findChildren<QButtonGroup*>()) {
        // A group that is not exclusive would let a click on a checked button clear it and leave
        // its neighbours checked. The handler restores the one-of-many rule after a click: the
        // clicked button ends checked and the others clear.
        group->setExclusive(false);
        connect(group, &QButtonGroup::buttonClicked, this, [group](QAbstractButton* clicked) {
            for (QAbstractButton* b : group->buttons())
                b->setChecked(b == clicked);
        });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_inches, &QRadioButton::clicked, this, [this] {
        // The units go in first because LabelSpacings reads them back from m_choice.
        m_choice.SetUnits(kGridUnitsInches);
        LabelSpacings();
    });
    connect(m_millimetres, &QRadioButton::clicked, this, [this] {
        m_choice.SetUnits(kGridUnitsMillimetres);
        LabelSpacings();
    });
    connect(m_allDots, &QRadioButton::clicked, this, [this] { m_choice.SetAllDots(true); });
    connect(m_sparseDots, &QRadioButton::clicked, this, [this] { m_choice.SetAllDots(false); });

    const int spacing = m_choice.Spacing();
    // A spacing of 2 checks the third button; an index outside 0 to 3 matches none, and all four
    // stay clear.
    for (int i = 0; i < kShownSpacings; ++i)
        m_spacings[i]->setChecked(i == spacing);
    m_inches->setChecked(m_choice.UnitsButton() == kGridUnitsInches);
    m_millimetres->setChecked(m_choice.UnitsButton() == kGridUnitsMillimetres);
    m_allDots->setChecked(allDots);
    m_sparseDots->setChecked(!allDots);
    LabelSpacings();
}

int CGridSizeDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGridSizeDlg::LabelSpacings()
{
    for (int i = 0; i < kShownSpacings; ++i)
        m_spacings[i]->setText(platform::toQString(GridSpacingLabel(i, m_choice.UnitsButton())));
}

} // namespace schematic
