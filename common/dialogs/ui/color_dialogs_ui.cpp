/*
 * Builds two modal dialogs, one for three drawing colours and one for a fill type, and converts
 * between QColor and the packed colour value. In the colour dialog a Set Color button runs
 * choose_color, the model takes the result and the swatches repaint from the model; accept calls
 * the model's Ok before the dialog closes. In the fill dialog the ids of the button group are the
 * fill types themselves, and accept copies the checked one to fill_type.
 */
#include "common/dialogs/ui/color_dialogs_ui.h"
#include "common/dialogs/ui/dialog_buttons.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvalen {

namespace {

// A colour sample that paints the model's colour of its slot.
class Swatch : public QWidget {
public:
    Swatch(QWidget* parent, const GlobalColorsModel& model, ColorSlot slot)
        : QWidget(parent), model_(model), slot_(slot)
    {
        setMinimumSize(48, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().windowText().color());
        p.setBrush(ColorOfValue(model_.color(slot_)));
        // Qt draws a one-pixel outline one pixel beyond the rectangle's right and bottom, so a 48
        // by 20 swatch is drawn as 47 by 19 to keep those edges visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // A reference to the dialog's own model, so a repaint is enough to show a changed colour.
    const GlobalColorsModel& model_;
    ColorSlot slot_;
};

bool system_color_dialog(QWidget* parent, std::uint32_t& color)
{
    // An invalid colour means the user cancelled; color then keeps its value.
    const QColor chosen = QColorDialog::getColor(ColorOfValue(color), parent);
    if (!chosen.isValid())
        return false;
    color = ValueOfColor(chosen);
    return true;
}

} // namespace

QColor ColorOfValue(std::uint32_t value)
{
    // 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is ignored.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::uint32_t ValueOfColor(const QColor& color)
{
    // Alpha is dropped, so the top byte is 0.
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

CGlobalColorsDlg::CGlobalColorsDlg(QWidget* parent, GlobalColors* record) : QDialog(parent), model_(record)
{
    setWindowTitle(QStringLiteral("Global Colors"));
    // Set here as the default, so a caller can replace it before DoModal.
    choose_color = [this](std::uint32_t& color) { return system_color_dialog(this, color); };
    auto* grid = new QGridLayout;
    const char* labels[] = {"Selected Items", "Highlighted Items", "Grid Dots"};
    for (int i = 0; i < 3; ++i) {
        // The row number is cast straight to the slot, so the labels must stay in ColorSlot order.
        const auto slot = static_cast<ColorSlot>(i);
        auto* swatch = new Swatch(this, model_, slot);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(1204 + i));
        swatches_[static_cast<std::size_t>(i)] = swatch;
        auto* set = new QPushButton(QStringLiteral("Set Color..."), this);
        set->setObjectName(QStringLiteral("setColor%1").arg(1201 + i));
        // Otherwise Enter would open the colour chooser while one of these buttons has the focus.
        set->setAutoDefault(false);
        connect(set, &QPushButton::clicked, this, [this, slot] { set_color(slot); });
        grid->addWidget(swatch, i, 0);
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), this), i, 1);
        grid->addWidget(set, i, 2);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* def = buttons->addButton(QStringLiteral("Default"), QDialogButtonBox::ResetRole);
    def->setObjectName(QStringLiteral("default"));
    connect(def, &QPushButton::clicked, this, [this] { on_default(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int CGlobalColorsDlg::DoModal()
{
    // Escape and the window's close button also give 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CGlobalColorsDlg::set_color(ColorSlot slot)
{
    // The chooser works on a copy, so a cancelled choice leaves the model as it was.
    std::uint32_t color = model_.color(slot);
    if (!choose_color || !choose_color(color))
        return;
    model_.SetColor(slot, color);
    update();
    for (QWidget* w : swatches_)
        w->update();
}

void CGlobalColorsDlg::on_default()
{
    model_.Default();
    for (QWidget* w : swatches_)
        w->update();
}

void CGlobalColorsDlg::accept()
{
    model_.Ok();
    QDialog::accept();
}

CFillTypeDlg::CFillTypeDlg(QWidget* parent, int type) : QDialog(parent), fill_type(type), group_(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("Fill Type"));
    auto* box = new QGroupBox(QStringLiteral("Fill Type"), this);
    auto* radios = new QVBoxLayout(box);
    // In tab order; the id of each is the fill type it stands for.
    const std::pair<const char*, int> choices[] = {
        {"Fill Color", FillColor}, {"Transparent", Transparent}, {"Line Color", LineColor}};
    for (const auto& [text, value] : choices) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), box);
        group_->addButton(radio, value);
        radios->addWidget(radio);
    }
    // The type goes through ValidFillType first, because button() returns null for an id that no
    // radio button has.
    group_->button(ValidFillType(type))->setChecked(true);
    QDialogButtonBox* buttons = OkCancelHelpButtons(*this, on_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
}

int CFillTypeDlg::checked() const
{
    return group_->checkedId();
}

int CFillTypeDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CFillTypeDlg::accept()
{
    // The one place that changes fill_type after construction, so Cancel leaves the caller's
    // value. checkedId() is -1 when nothing is checked, hence ValidFillType again.
    fill_type = ValidFillType(checked());
    QDialog::accept();
}

} // namespace korvalen
