#include "schematic/dialogs/ui/characteristics_windows.h"

#include "common/dialogs/ui/color_dialogs_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace schematic {

namespace {

using W = ItemChars::Word;

// A colour sample that paints whatever colour its source gives now.
class Swatch : public QWidget {
public:
    Swatch(QWidget* parent, std::function<std::uint32_t()> colour) : QWidget(parent), m_colour(std::move(colour))
    {
        setMinimumSize(40, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().windowText().color());
        p.setBrush(korvalen::ColorOfValue(m_colour()));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    std::function<std::uint32_t()> m_colour;
};

QPushButton* SetColorButton(QWidget* parent, int id)
{
    auto* b = new QPushButton("Set Color...", parent);
    b->setObjectName(QString::number(id));
    return b;
}

QString Text(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

} // namespace

bool ChooseColorWithSystemDialog(QWidget* owner, std::uint32_t& colour)
{
    const QColor chosen = QColorDialog::getColor(korvalen::ColorOfValue(colour), owner);
    if (!chosen.isValid())
        return false;
    colour = korvalen::ValueOfColor(chosen);
    return true;
}

// ---- the sheet ----

CItemCharsDlg::CItemCharsDlg(const std::string& caption, CDravDrawing& drawing, CDravPage& page, QWidget* parent)
    : QDialog(parent), m_sheet(drawing, page)
{
    setWindowTitle(Text(caption));
    auto* layout = new QVBoxLayout(this);

    auto* applyTo = new QGroupBox("Apply to:", this);
    auto* applyLayout = new QGridLayout(applyTo);
    auto* targets = new QButtonGroup(this);
    const std::pair<int, const char*> buttons[] = {{kCharsTargetDrawing, "Drawing"},
                                                   {kCharsTargetPage, "Page"},
                                                   {kCharsTargetLayer, "Layer"},
                                                   {kCharsTargetSelected, "Selected Items"}};
    int column = 0;
    for (const auto& [id, text] : buttons) {
        auto* r = new QRadioButton(text, applyTo);
        r->setObjectName(QString::number(id));
        targets->addButton(r, id);
        applyLayout->addWidget(r, 0, column++);
    }
    targets->button(kCharsTargetSelected)->setEnabled(m_sheet.HasSelection());
    m_useParent = new QCheckBox(applyTo);
    m_useParent->setObjectName(QString::number(kUseParentBox));
    applyLayout->addWidget(m_useParent, 1, 0, 1, 4);
    layout->addWidget(applyTo);
    targets->button(m_sheet.Target())->setChecked(true);
    connect(targets, &QButtonGroup::idClicked, this, [this](int id) {
        m_sheet.ChooseTarget(id);
        Refresh();
    });
    connect(m_useParent, &QCheckBox::clicked, this, [this](bool on) {
        m_sheet.SetUseParent(on);
        Refresh();
    });

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(MakePage({{1030, W::partLineColor}, {1042, W::partFillColor}, {1051, W::partTextColor}}, false),
                   "Parts");
    m_tabs->addTab(MakePage({{1029, W::wireColor}, {1194, W::busColor}}, false), "Wires");
    m_tabs->addTab(MakePage({{1213, W::voltageOpColor}, {1696, W::currentOpColor}, {1697, W::powerOpColor}}, false),
                   "OP Labels");
    m_tabs->addTab(MakePage({{1357, W::pinNumberColor}, {1207, W::partLabelColor}, {1208, W::nodeColor}}, true),
                   "Other Labels");
    m_tabs->addTab(MakePage({{1035, W::artLineColor}, {1054, W::artFillColor}, {1056, W::artTextColor}}, false), "Art");
    layout->addWidget(m_tabs);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* def = box->addButton("Default", QDialogButtonBox::ResetRole);
    def->setObjectName(QString::number(kDefaultButton));
    connect(def, &QPushButton::clicked, this, [this] {
        m_sheet.Default();
        Refresh();
    });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    Refresh();
}

QWidget* CItemCharsDlg::MakePage(const std::vector<std::pair<int, ItemChars::Word>>& swatches, bool labelsPage)
{
    auto* page = new QWidget(m_tabs);
    auto* grid = new QGridLayout(page);
    static constexpr const char* kLabelRows[] = {"Pin Numbers", "Part Labels", "Node Name Labels"};
    static constexpr std::pair<int, W> kDisplayBoxes[] = {
        {1646, W::showPinNumbers}, {1647, W::showPartLabels}, {1651, W::showNodeNumbers}};
    int row = 0;
    for (const auto& [id, word] : swatches) {
        const W w = word;
        if (labelsPage)
            grid->addWidget(new QLabel(kLabelRows[row], page), row, 0);
        auto* swatch = new Swatch(page, [this, w] { return m_sheet.Shown()[w]; });
        grid->addWidget(swatch, row, 1);
        m_swatches.emplace_back(swatch, w);
        QPushButton* b = SetColorButton(page, id);
        grid->addWidget(b, row, 2);
        connect(b, &QPushButton::clicked, this, [this, w] { PickColor(w); });
        m_colorButtons.emplace_back(b, w);
        if (labelsPage) {
            auto* display = new QCheckBox("Display", page);
            display->setObjectName(QString::number(kDisplayBoxes[row].first));
            const W sw = kDisplayBoxes[row].second;
            connect(display, &QCheckBox::clicked, this, [this, sw](bool on) {
                m_sheet.SetSwitch(sw, on);
                Refresh();
            });
            m_switches.emplace_back(display, sw);
            grid->addWidget(display, row, 3);
        }
        ++row;
    }
    return page;
}

void CItemCharsDlg::PickColor(ItemChars::Word word)
{
    std::uint32_t colour = m_sheet.Shown()[word];
    if (chooseColor && chooseColor(this, colour))
        m_sheet.SetColor(word, colour);
    Refresh();
}

void CItemCharsDlg::Refresh()
{
    m_useParent->setText(Text(m_sheet.UseParentText()));
    m_useParent->setEnabled(m_sheet.UseParentEnabled());
    m_useParent->setChecked(m_sheet.UseParent());
    for (const auto& [b, w] : m_colorButtons)
        b->setEnabled(m_sheet.ColorButtonEnabled(w));
    for (const auto& [box, w] : m_switches) {
        box->setChecked(m_sheet.Shown().on(w));
        box->setEnabled(m_sheet.SwitchEnabled(w));
    }
    for (const auto& s : m_swatches)
        s.first->update();
}

void CItemCharsDlg::accept()
{
    m_sheet.Ok();
    QDialog::accept();
}

int CItemCharsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

// ---- one-item dialogs ----

int CItemCharsOneDlg::UseParentId(CharsDialogKind kind)
{
    switch (kind) {
    case CharsDialogKind::Wire: return 1415;
    case CharsDialogKind::Bus: return 1423;
    case CharsDialogKind::Art: return 1400;
    case CharsDialogKind::Label: return 1426;
    default: return 1389;
    }
}

namespace {

int ButtonIdOf(CharsDialogKind kind, std::size_t row)
{
    static constexpr int kPart[] = {1380, 1381, 1382, 1384, 1383};
    static constexpr int kWire[] = {1392, 1396};
    static constexpr int kArt[] = {1404, 1405, 1406};
    switch (kind) {
    case CharsDialogKind::Part: return kPart[row];
    case CharsDialogKind::Wire: return kWire[row];
    case CharsDialogKind::Bus: return 1393;
    case CharsDialogKind::Art: return kArt[row];
    case CharsDialogKind::Label: return 1411;
    }
    return 0;
}

} // namespace

CItemCharsOneDlg::CItemCharsOneDlg(const SingleItemChars& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(Text(m_model.Caption()));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const std::vector<CharsSwatch> swatches = m_model.Swatches();
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        const W w = swatches[i].word;
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(Text(swatches[i].label), this), row, 0);
        auto* swatch = new Swatch(this, [this, w] { return m_model.Color(w); });
        grid->addWidget(swatch, row, 1);
        m_swatches.push_back(swatch);
        QPushButton* b = SetColorButton(this, ButtonIdOf(m_model.Kind(), i));
        connect(b, &QPushButton::clicked, this, [this, w] { PickColor(w); });
        grid->addWidget(b, row, 2);
        m_colorButtons.emplace_back(b, w);
        if (m_model.Kind() == CharsDialogKind::Part && w == W::pinNumberColor) {
            m_visible = new QCheckBox("Visible", this);
            m_visible->setObjectName("1387");
            connect(m_visible, &QCheckBox::clicked, this, [this](bool on) {
                m_model.SetVisible(on);
                Refresh();
            });
            grid->addWidget(m_visible, row, 3);
        }
    }
    layout->addLayout(grid);
    m_useParent = new QCheckBox("Use Parent Characteristics", this);
    m_useParent->setObjectName(QString::number(UseParentId(m_model.Kind())));
    connect(m_useParent, &QCheckBox::clicked, this, [this](bool on) {
        m_model.SetUseParent(on);
        Refresh();
    });
    layout->addWidget(m_useParent);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    Refresh();
}

void CItemCharsOneDlg::PickColor(ItemChars::Word word)
{
    std::uint32_t colour = m_model.Color(word);
    if (chooseColor && chooseColor(this, colour))
        m_model.SetColor(word, colour);
    Refresh();
}

void CItemCharsOneDlg::Refresh()
{
    m_useParent->setChecked(m_model.UseParent());
    if (m_visible)
        m_visible->setChecked(m_model.Visible());
    for (const auto& [b, w] : m_colorButtons)
        b->setEnabled(m_model.ColorButtonEnabled(w));
    for (QWidget* s : m_swatches)
        s->update();
}

int CItemCharsOneDlg::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

int RunItemCharsDialog(QWidget* parent, const std::string& caption, const ItemChars& inherited, ItemChars& edited,
                       bool hasOwn, std::optional<ItemChars::Word> labelWord)
{
    const SingleItemChars model(CharsDialogKindOf(caption), inherited, hasOwn ? &edited : nullptr, labelWord);
    CItemCharsOneDlg dialog(model, parent);
    if (dialog.DoModal() != 1)
        return 2;
    edited = dialog.Model().Working();
    return 1;
}

} // namespace schematic
