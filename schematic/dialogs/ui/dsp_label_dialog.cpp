/*
 * Edits the preferences of DSP test point labels: a list of units with colours, three numbers and
 * two label colours. Everything works on copies held by the dialog, the units in m_units and the
 * rest in m_prefs. Units and label colours change at once in those copies, whereas the numbers
 * stay in their fields until OK, when accept checks them and joins the units into m_prefs.
 * CUnitColorDlg asks for one unit, and the chooseColor and editUnit callbacks, when set, take the
 * place of the interactive windows.
 */
#include "schematic/dialogs/ui/dsp_label_dialog.h"

#include "common/dialogs/ui/color_dialogs_ui.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/digits.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace schematic {

namespace {

// A chooser that is set replaces the Qt dialog entirely. Qt reports a cancelled colour dialog as
// an invalid colour, which becomes nullopt here so that callers can leave the old colour alone.
std::optional<platform::ColorRef> Choose(const UnitColorChooser& chooser, platform::ColorRef start, QWidget* parent)
{
    if (chooser)
        return chooser(start);
    const QColor chosen = QColorDialog::getColor(korvalen::ColorOfValue(start), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return korvalen::ValueOfColor(chosen);
}

void Paint(QPushButton& swatch, platform::ColorRef color)
{
    swatch.setStyleSheet(QStringLiteral("background-color: %1").arg(korvalen::ColorOfValue(color).name()));
}

// A number field that takes any number: the range is checked on OK.
QSpinBox* NumberField(int id, int value)
{
    auto* field = NamedControl(new QSpinBox, id);
    field->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    field->setValue(value);
    return field;
}

} // namespace

CUnitColorDlg::CUnitColorDlg(const std::string& name, platform::ColorRef color, UnitColorChooser chooser,
                             QWidget* parent)
    : QDialog(parent), m_name(NamedControl(new QLineEdit(platform::toQString(name)), kUnitField)), m_color(color)
{
    setWindowTitle(QStringLiteral("Add / Edit Unit Color"));
    auto* swatch = NamedControl(new QPushButton, kColor);
    Paint(*swatch, m_color);
    // The chooser is captured by copy because the constructor's parameter is gone when the button
    // is clicked.
    connect(swatch, &QPushButton::clicked, this, [this, swatch, chooser] {
        if (const auto chosen = Choose(chooser, m_color, this)) {
            m_color = *chosen;
            Paint(*swatch, m_color);
        }
    });
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Unit:")), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color:")), 1, 0);
    grid->addWidget(swatch, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

// Gives the text as typed, with no check here; CDspLabelPrefsDlg leaves that to Add and Edit of
// its unit list.
std::string CUnitColorDlg::Name() const
{
    return platform::fromQString(m_name->text());
}

CDspLabelPrefsDlg::CDspLabelPrefsDlg(const DspLabelPrefs& prefs, QWidget* parent)
    : QDialog(parent), m_prefs(prefs), m_units(prefs.unitNames, prefs.unitColors),
      m_list(NamedControl(new QListWidget, kUnitList)), m_fontHeight(NumberField(kFontHeight, prefs.fontHeight)),
      m_refreshRate(NumberField(kRefreshRate, prefs.refreshRate)), m_digits(NumberField(kDigits, prefs.digits))
{
    setWindowTitle(QStringLiteral("DSP Test Point Label Preferences"));
    auto* add = NamedControl(new QPushButton(QStringLiteral("Add")), kAdd);
    auto* edit = NamedControl(new QPushButton(QStringLiteral("Edit")), kEdit);
    auto* remove = NamedControl(new QPushButton(QStringLiteral("Delete")), kDelete);
    auto* fill = NamedControl(new QPushButton, kFill);
    auto* border = NamedControl(new QPushButton, kBorder);
    Paint(*fill, m_prefs.fillColor);
    Paint(*border, m_prefs.borderColor);
    QFont unitFont(QStringLiteral("Arial Narrow"));
    unitFont.setBold(true);
    unitFont.setItalic(true);
    unitFont.setPixelSize(20);
    m_list->setFont(unitFont);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Units && Colors")), 0, 0, 1, 3);
    grid->addWidget(m_list, 1, 0, 1, 3);
    grid->addWidget(add, 2, 0);
    grid->addWidget(edit, 2, 1);
    grid->addWidget(remove, 2, 2);
    const struct {
        const char* label;
        QWidget* field;
        const char* unit;
    } rows[] = {{"Font Height:", m_fontHeight, "mm"},
                {"Refresh Rate:", m_refreshRate, "1/10 sec."},
                {"Num. Digits:", m_digits, ""},
                {"Fill Color:", fill, ""},
                {"Border Color:", border, ""}};
    // Rows 0 to 2 hold the heading, the list and its buttons. Font Height lands in row 3 and
    // Border Color in row 7, as r moves on only with the last of the three cells.
    int r = 3;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(row.label)), r, 0);
        grid->addWidget(row.field, r, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(row.unit)), r++, 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(korvalen::OkCancelButtons(*this));

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(fill, &QPushButton::clicked, this, [this, fill] { ChooseInto(m_prefs.fillColor, *fill); });
    connect(border, &QPushButton::clicked, this, [this, border] { ChooseInto(m_prefs.borderColor, *border); });
    FillUnits(0);
}

int CDspLabelPrefsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDspLabelPrefsDlg::FillUnits(int selected)
{
    m_list->clear();
    for (const UnitColor& unit : m_units.Entries()) {
        auto* item = new QListWidgetItem(platform::toQString(unit.name));
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(korvalen::ColorOfValue(unit.color));
        m_list->addItem(item);
    }
    // Keeps the selection inside the list. After deleting row 2 of three, two rows remain and
    // min(2, 1) selects row 1; an empty list gives -1, which means no current row.
    m_list->setCurrentRow(std::min(selected, m_list->count() - 1));
}

// color refers to a field of m_prefs, so the choice is stored at once and the swatch repainted to
// match; a cancelled choice changes neither.
void CDspLabelPrefsDlg::ChooseInto(platform::ColorRef& color, QPushButton& swatch)
{
    if (const auto chosen = Choose(chooseColor, color, this)) {
        color = *chosen;
        Paint(swatch, color);
    }
}

// Returns nothing when the user cancels, so callers leave the list alone. The child gets the same
// chooseColor as this dialog.
std::optional<UnitColor> CDspLabelPrefsDlg::AskUnit(const UnitColor& start)
{
    if (editUnit)
        return editUnit(start);
    CUnitColorDlg dialog(start.name, start.color, chooseColor, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return UnitColor{dialog.Name(), dialog.Color()};
}

void CDspLabelPrefsDlg::OnAdd()
{
    // With a negative index from Add the list on screen is left as it is.
    if (const auto unit = AskUnit({}))
        if (const int index = m_units.Add(unit->name, unit->color); index >= 0)
            FillUnits(index);
}

void CDspLabelPrefsDlg::OnEdit()
{
    const int row = m_list->currentRow();
    // currentRow is -1 when the list is empty or nothing is current, and must not be used as an
    // index.
    if (row < 0)
        return;
    // The row selected afterwards is the one Edit returns, not row itself.
    if (const auto unit = AskUnit(m_units.Entries()[static_cast<std::size_t>(row)]))
        FillUnits(m_units.Edit(row, unit->name, unit->color));
}

void CDspLabelPrefsDlg::OnDelete()
{
    const int row = m_list->currentRow();
    if (m_units.Delete(row))
        FillUnits(row);
}

void CDspLabelPrefsDlg::accept()
{
    const struct {
        QSpinBox* field;
        int lo, hi;
        std::int32_t& value;
    } fields[] = {{m_fontHeight, kMinDspFontHeight, kMaxDspFontHeight, m_prefs.fontHeight},
                  {m_digits, kMinDspDigits, kMaxDspDigits, m_prefs.digits},
                  {m_refreshRate, kMinDspRefreshRate, kMaxDspRefreshRate, m_prefs.refreshRate}};
    // Checks every field before storing any, so a bad refresh rate cannot leave a new font height
    // in m_prefs. The first field that fails, in table order, gets the focus and the dialog stays
    // open.
    for (const auto& f : fields)
        if (!IntegerInRange(platform::fromQString(f.field->cleanText()), f.lo, f.hi)) {
            f.field->setFocus();
            f.field->selectAll();
            return;
        }
    for (const auto& f : fields)
        f.value = f.field->value();
    m_units.StoreInto(m_prefs);
    QDialog::accept();
}

} // namespace schematic
