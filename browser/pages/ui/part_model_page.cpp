#include "browser/pages/ui/part_model_page.h"

#include "browser/pages/ui/page_controls.h"
#include "browser/parts/part_document.h"
#include "platform/device_context.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "symbols/symbol.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace browser::pages {

namespace {

constexpr int kSubTypes = 1012;
constexpr int kParts = 1013;
constexpr int kCurrentNumber = 1618;
constexpr int kMessage = 1617;
constexpr int kWarning = 1616;
constexpr int kSymbol = 1003;
constexpr int kFind = 1612;
constexpr int kFirst = 1613;
constexpr int kNext = 1614;
constexpr int kPrior = 1615;
constexpr int kLibraries = 1320;
constexpr int kReplace = 1049;

} // namespace

// The "Symbol" button: the chosen part's symbol drawn into it, scaled to
// 0.8 of the room and centred.
class SymbolPreviewButton : public QPushButton {
public:
    explicit SymbolPreviewButton(QWidget* parent) : QPushButton(parent) {}

    void ShowSymbol(const std::string& symbolPath)
    {
        if (symbolPath == path_)
            return;
        path_ = symbolPath;
        symbol_.reset();
        std::string library, name;
        if (PreviewSymbolParts(symbolPath, library, name)) {
            auto loaded = std::make_unique<symbols::CDravSymbol>();
            if (loaded->LoadFromLibrary(platform::nativePathFor(ExpandInstallPath(library)), name, false))
                symbol_ = std::move(loaded);
        }
        update();
    }
    bool HasSymbol() const { return symbol_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!symbol_)
            return;
        const symbols::Rect32& b = symbol_->m_bounds;
        const double width = std::abs(double(b.right) - b.left), height = std::abs(double(b.top) - b.bottom);
        if (width <= 0 || height <= 0)
            return;
        const double unitsPerPixel = 2540.0 / (logicalDpiX() > 0 ? logicalDpiX() : 96);
        const double scale =
            std::min(rect().width() * unitsPerPixel / width, rect().height() * unitsPerPixel / height) * 0.8;
        QPainter painter(this);
        platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
        dc.setMapMode(platform::MM_HIMETRIC);
        dc.setViewportOrg(rect().center().x(), rect().center().y());
        const auto cx = static_cast<std::int32_t>((double(b.left) + b.right) / 2 * scale);
        const auto cy = static_cast<std::int32_t>((double(b.top) + b.bottom) / 2 * scale);
        symbol_->DrawShapes(dc, scale, -cx, -cy, 0, false);
    }

private:
    std::string path_;
    std::unique_ptr<symbols::CDravSymbol> symbol_;
};

D_PartModel::D_PartModel(Part& part, PartCatalog& catalog) : CPropertyPageBase(kTemplate), part_(part), rules_(catalog)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Part Subtypes:", this), 0, 0);
    subTypes_ = korvalen::NamedControl(new QListWidget(this), kSubTypes);
    layout->addWidget(subTypes_, 1, 0);
    layout->addWidget(new QLabel("Desired Part:", this), 0, 1);
    parts_ = korvalen::NamedControl(new QListWidget(this), kParts);
    layout->addWidget(parts_, 1, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel("Current Part Number:", this));
    currentNumber_ = korvalen::NamedControl(new QLineEdit(this), kCurrentNumber);
    currentNumber_->setReadOnly(true);
    side->addWidget(currentNumber_);
    side->addWidget(korvalen::NamedControl(new QLabel("Message:", this), kMessage));
    warning_ = korvalen::NamedControl(new QLabel(kSubcircuitWarning, this), kWarning);
    warning_->setWordWrap(true);
    warning_->hide();
    side->addWidget(warning_);
    symbol_ = korvalen::NamedControl(new SymbolPreviewButton(this), kSymbol);
    symbol_->setMinimumSize(120, 90);
    side->addWidget(symbol_);
    layout->addLayout(side, 1, 2);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel("Find:", this));
    find_ = korvalen::NamedControl(new QLineEdit(this), kFind);
    search->addWidget(find_);
    search->addWidget(PageButton(*this, kFirst, "First", [this] { Search(PartModelRules::SearchKind::First); }));
    search->addWidget(PageButton(*this, kNext, "Next", [this] { Search(PartModelRules::SearchKind::Next); }));
    search->addWidget(PageButton(*this, kPrior, "Prior", [this] { Search(PartModelRules::SearchKind::Prior); }));
    layout->addLayout(search, 2, 0, 1, 3);
    layout->addWidget(new QLabel("Libraries:", this), 3, 0);
    libraries_ = korvalen::NamedControl(new QPlainTextEdit(this), kLibraries);
    libraries_->setReadOnly(true);
    layout->addWidget(libraries_, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PageHelpButton(*this, pageHelp));
    buttons->addWidget(PageButton(*this, pageid::Cancel, "Cancel", [this] { EndSheet(sheetend::Cancel); }));
    QPushButton* replace = PageButton(*this, kReplace, "Replace", [this] { Replace(); });
    SetDefaultButton(replace);
    buttons->addWidget(replace);
    layout->addLayout(buttons, 5, 0, 1, 3);
    // Return in the find edit runs "First"; Tab moves on as usual.
    TakeReturnKey(*find_, [this] { Search(PartModelRules::SearchKind::First); });
    connect(subTypes_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_)
            return;
        rules_.ChooseSubType(row);
        ShowParts();
    });
    connect(parts_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_)
            return;
        rules_.ChooseDesired(row);
        ShowChoice();
    });
    connect(parts_, &QListWidget::itemDoubleClicked, this, [this] { Replace(); });
}

bool D_PartModel::SymbolShown() const
{
    return symbol_->HasSymbol();
}

void D_PartModel::InitializePage()
{
    CPropertyPageBase::InitializePage();
    switch (rules_.Open(part_)) {
    case PartModelRules::OpenResult::DatabaseUnreadable:
        platform::messages().show(kDatabaseLoadError, kDatabaseLoadCaption, platform::mb::Ok);
        return;
    case PartModelRules::OpenResult::IndexUnavailable: return;
    case PartModelRules::OpenResult::NoCategory: ShowChoice(); return;
    case PartModelRules::OpenResult::Ready: break;
    }
    ShowSubTypes();
    initialized = true;
}

void D_PartModel::ShowSubTypes()
{
    filling_ = true;
    subTypes_->clear();
    for (const auto& subType : rules_.SubTypes())
        subTypes_->addItem(QString::fromStdString(subType.name));
    subTypes_->setCurrentRow(rules_.SelectedSubType());
    filling_ = false;
    ShowParts();
}

void D_PartModel::ShowParts()
{
    filling_ = true;
    parts_->clear();
    for (const DesiredPart& part : rules_.DesiredParts())
        parts_->addItem(QString::fromStdString(part.text));
    parts_->setCurrentRow(rules_.SelectedDesired());
    filling_ = false;
    ShowChoice();
}

void D_PartModel::ShowChoice()
{
    currentNumber_->setText(QString::fromStdString(rules_.CurrentPartNumberText()));
    find_->setText(QString::fromStdString(rules_.FindText()));
    warning_->setVisible(rules_.WarningShown());
    symbol_->ShowSymbol(rules_.SymbolPath());
    symbol_->setToolTip(QString::fromStdString(rules_.SymbolPath()));
    libraries_->setPlainText(QString::fromStdString(rules_.LibrariesText()));
}

void D_PartModel::Search(PartModelRules::SearchKind kind)
{
    if (rules_.Search(kind, find_->text().toStdString()) == PartModelRules::SearchResult::NotFound) {
        platform::messages().beep(0);
        return;
    }
    ShowSubTypes();
}

void D_PartModel::Replace()
{
    const PartModelRules::ReplaceChoice choice = rules_.Replace();
    using Kind = PartModelRules::ReplaceChoice::Kind;
    if (choice.kind == Kind::NewPartOfKind) {
        if (replaceByNewPart && replaceByNewPart(part_, choice))
            EndSheet(sheetend::Ok);
        return;
    }
    if (choice.kind != Kind::LoadModel || !rules_.LoadModelInto(part_, choice))
        return;
    ShowChoice();
    if (CPropShhetDlog* owner = sheet()) {
        owner->rules().labelReload = true;
        owner->SetActivePage(0);
    }
}

} // namespace browser::pages
