/*
 * Runs the border and title block dialog around two copies of its state: the controls, which the
 * user edits, and the members, which the getters read. WriteControls copies members to controls,
 * and ReadControls parses the controls back and changes the members only when the numbers parse.
 * The stored distance is in the unit m_units names, so the unit has to be set before a border
 * record is loaded. Browsing changes the chosen title block in the dialog alone, and OK writes it
 * to the preferences. Placing adds the art to the page at once, so a later Cancel does not take it
 * away.
 */
#include "schematic/view/ui/border_dialog.h"

#include "common/korvalen_file_dialog.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/page.h"
#include "symbols/symbol.h"
#include "symbols/ui/stream_name_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

namespace schematic {

namespace {

constexpr const char* kTitleBlockEntry = "TitleBlock";

// How a double stands in an edit: as many digits as it needs.
QString shown(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

// The controls are made without a parent here; the layouts below hand them to the dialog, which
// then owns and deletes them.
CBorderDlg::CBorderDlg(CDravDrawing* drawing, CDravView* view, QWidget* parent)
    : QDialog(parent), m_drawing(drawing), m_view(view),
      m_inches(NamedControl(new QRadioButton(QStringLiteral("Inches")), kInches)),
      m_centimetres(NamedControl(new QRadioButton(QStringLiteral("cm")), kCentimetres)),
      m_distanceEdit(NamedControl(new QLineEdit, kDistance)), m_lineWidthEdit(NamedControl(new QLineEdit, kLineWidth)),
      m_coordinatesBox(NamedControl(new QCheckBox(QStringLiteral("Show Coordinates")), kShowCoordinates)),
      m_borderBox(NamedControl(new QCheckBox(QStringLiteral("Show Border")), kShowBorder)),
      m_titleBlockEdit(NamedControl(new QLineEdit, kTitleBlock)),
      m_browse(NamedControl(new QPushButton(QStringLiteral("Browse...")), kBrowse)),
      m_place(NamedControl(new QPushButton(QStringLiteral("Place on Drawing")), kPlaceOnDrawing))
{
    setWindowTitle(QStringLiteral("Border and Title Block"));
    auto* units = new QGroupBox(QStringLiteral("Units"));
    auto* unitRows = new QVBoxLayout(units);
    unitRows->addWidget(m_inches);
    unitRows->addWidget(m_centimetres);
    auto* unitGroup = new QButtonGroup(this);
    unitGroup->addButton(m_inches);
    unitGroup->addButton(m_centimetres);

    auto* border = new QGridLayout;
    border->addWidget(m_borderBox, 0, 0, 1, 2);
    border->addWidget(new QLabel(QStringLiteral("Distance From  Edge :")), 1, 0);
    border->addWidget(m_distanceEdit, 1, 1);
    border->addWidget(new QLabel(QStringLiteral("Line Width : ( Points )")), 2, 0);
    border->addWidget(m_lineWidthEdit, 2, 1);
    border->addWidget(m_coordinatesBox, 3, 0, 1, 2);
    border->addWidget(units, 0, 2, 4, 1);

    auto* title = new QGroupBox(QStringLiteral("Title Block"));
    auto* titleRows = new QGridLayout(title);
    // Read-only, so the text always comes from m_titleBlock and the browse path, not from typing.
    m_titleBlockEdit->setReadOnly(true);
    titleRows->addWidget(m_titleBlockEdit, 0, 0, 1, 2);
    titleRows->addWidget(m_browse, 1, 0);
    titleRows->addWidget(m_place, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(border);
    layout->addWidget(title);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CBorderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBorderDlg::reject);
    // The clicked signal comes from the user's action and not from setChecked, so WriteControls
    // can set the buttons without starting a unit conversion.
    connect(m_inches, &QRadioButton::clicked, this, [this] { OnUnits(0); });
    connect(m_centimetres, &QRadioButton::clicked, this, [this] { OnUnits(1); });
    connect(m_borderBox, &QCheckBox::clicked, this, [this] {
        m_showBorder = m_borderBox->isChecked();
        EnableBorderFields();
    });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_place, &QPushButton::clicked, this, [this] { OnPlaceOnDrawing(); });
    // m_units is still -1 here, so neither unit button is checked until SetUnits or a click
    // chooses one.
    WriteControls();
}

QWidget* CBorderDlg::Control(int id) const
{
    // Finds a control by its object name, the id in decimal, such as "1369" for the distance edit;
    // null when no child has that name.
    return findChild<QWidget*>(QString::number(id));
}

// Sets the unit without converting m_distance, unlike OnUnits, which is why the record is loaded
// afterwards.
void CBorderDlg::SetUnits(int units)
{
    m_units = units == 0 ? 0 : 1;
    WriteControls();
}

void CBorderDlg::LoadBorderRecord(const BorderRecord& record)
{
    m_showBorder = record.showBorder;
    m_showCoordinates = record.showCoordinates;
    m_linePoints = LineWidthPoints(record.lineWidth);
    // Units() takes an unset m_units for centimetres, so the unit must already be chosen when the
    // distance is converted.
    m_distance = DistanceInUnits(record.distance, Units());
    // The title block comes from the user's preferences, not from the drawing's record.
    m_titleBlock = platform::getProfileString(kEditorProfile, kPreferences, kTitleBlockEntry, "");
    WriteControls();
}

std::int32_t CBorderDlg::GetLineWidth() const
{
    return LineWidthOfPoints(m_linePoints);
}

// The result depends on the unit as well as the number: a distance of 1 is 2540 hundredths of a
// millimetre in inches but 1000 in centimetres.
std::int32_t CBorderDlg::GetDistance() const
{
    return DistanceFromUnits(m_distance, Units());
}

int CBorderDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CBorderDlg::WriteControls()
{
    m_inches->setChecked(m_units == 0);
    m_centimetres->setChecked(m_units == 1);
    m_distanceEdit->setText(shown(m_distance));
    m_lineWidthEdit->setText(QString::number(m_linePoints));
    m_coordinatesBox->setChecked(m_showCoordinates);
    m_borderBox->setChecked(m_showBorder);
    m_titleBlockEdit->setText(platform::toQString(m_titleBlock));
    EnableBorderFields();
}

void CBorderDlg::EnableBorderFields()
{
    for (QWidget* field : {static_cast<QWidget*>(m_distanceEdit), static_cast<QWidget*>(m_lineWidthEdit),
                           static_cast<QWidget*>(m_coordinatesBox)})
        field->setEnabled(m_showBorder);
}

// Returns false in each case, so ReadControls can show the message and fail in one statement.
bool CBorderDlg::Refuse(QLineEdit* field, const std::string& text, const std::string& caption, std::uint32_t style)
{
    platform::messages().show(text, caption, style);
    field->setFocus();
    field->selectAll();
    return false;
}

bool CBorderDlg::ReadControls()
{
    bool number = false;
    // An empty field or text such as "2.5" fails to parse here; a whole number outside the range
    // gets the second message instead.
    const int points = m_lineWidthEdit->text().trimmed().toInt(&number);
    if (!number)
        return Refuse(m_lineWidthEdit, "Please enter an integer.", "Dravmont", platform::mb::IconWarning);
    if (!LineWidthAccepted(points))
        return Refuse(m_lineWidthEdit, "Please enter an integer between 1 and 20.", "Dravmont",
                      platform::mb::IconWarning);
    const double distance = m_distanceEdit->text().trimmed().toDouble(&number);
    if (!number)
        return Refuse(m_distanceEdit, "Please enter a number.", "Dravmont", platform::mb::IconWarning);
    // Stored only after both numbers have parsed, so a refusal above leaves the members as they
    // were.
    m_linePoints = points;
    m_distance = distance;
    m_showBorder = m_borderBox->isChecked();
    m_showCoordinates = m_coordinatesBox->isChecked();
    return true;
}

void CBorderDlg::OnUnits(int units)
{
    // The stored distance is converted, not what was typed since.
    const BorderUnits to = units == 0 ? BorderUnits::Inches : BorderUnits::Centimetres;
    // With -1 no unit has been set, so there is nothing to convert from. Otherwise 1 inch becomes
    // 2.54 when cm is clicked.
    if (m_units != -1)
        m_distance = ConvertDistance(m_distance, Units(), to);
    m_units = units;
    // The switches and the line width stay as the user left them: only the
    // distance is written again in the new unit.
    m_showBorder = m_borderBox->isChecked();
    m_showCoordinates = m_coordinatesBox->isChecked();
    // Kept as text and not parsed, so a half-typed width survives WriteControls, which would put
    // m_linePoints back.
    const QString lineWidth = m_lineWidthEdit->text();
    WriteControls();
    m_lineWidthEdit->setText(lineWidth);
}

void CBorderDlg::accept()
{
    if (!ReadControls())
        return;
    // Checked whether or not the border is shown.
    if (const auto refusal = CheckDistance(m_distance, Units())) {
        Refuse(m_distanceEdit, *refusal, "Border Information", platform::mb::IconError);
        return;
    }
    // An empty choice leaves the stored one as it was.
    if (!m_titleBlock.empty())
        platform::writeProfileString(kEditorProfile, kPreferences, kTitleBlockEntry, m_titleBlock);
    // Closes the dialog with the result DoModal turns into IDOK; the refusals above return before
    // it and so keep the dialog open.
    QDialog::accept();
}

// An empty optional means the user cancelled; a chooser set by the caller replaces the file dialog
// entirely.
std::optional<std::string> CBorderDlg::ChooseLibrary()
{
    if (m_chooseLibrary)
        return m_chooseLibrary();
    common::CKorvalenFileDlg dialog(true, ".SYM", "", "Symbol Libraries (*.sym)|*.sym|All Files (*.*)|*.*||", this,
                                    kEditorProfile);
    dialog.SetRecentFolderSection("TitlePaths", m_symlibFolder, false, kMostTitlePaths);
    dialog.SetTitle("Symbol Library");
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return std::nullopt;
    return dialog.GetPathName();
}

void CBorderDlg::OnBrowse()
{
    const std::optional<std::string> path = ChooseLibrary();
    if (!path)
        return;
    if (!CQeOleStorage::TestCompoundFile(*path)) {
        platform::messages().show("This is not a compound file.", "Border Dialog", platform::mb::IconError);
        return;
    }
    CQeOleStorage library;
    // An existing library only: the choice never creates or converts a file.
    if (!library.OpenExisting(*path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE)) {
        std::error_code ec;
        // The error-code form does not throw; if the file's state cannot be found out it gives
        // false, and the message says the file does not exist.
        const bool exists = std::filesystem::exists(*path, ec);
        platform::messages().show(exists ? "Unrecognized error opening " + *path + ". Unable to continue."
                                         : *path + " does not exist. Unable to continue.",
                                  "Symbol Editor", platform::mb::Ok);
        return;
    }
    library.SetStreamNamePrompt(m_askSymbol ? m_askSymbol : CQeOleStorage::StreamNamePrompt(AskStreamNameInDialog));
    const std::string symbol = library.AskStreamName("Title Block");
    // A cancelled question keeps the title block that was chosen before.
    if (symbol.empty())
        return;
    // Joined into the one string that OnPlaceOnDrawing splits again; the stored preference is
    // untouched until OK.
    m_titleBlock = JoinTitleBlock(*path, symbol);
    m_titleBlockEdit->setText(platform::toQString(m_titleBlock));
}

void CBorderDlg::OnPlaceOnDrawing()
{
    // Read first because GetDistance below works from m_distance, not from the edit's text.
    if (!ReadControls())
        return;
    // Browsing may be cancelled or fail, so the title block is tested again below before use.
    if (m_titleBlock.empty())
        OnBrowse();
    if (!m_drawing || !m_view || m_titleBlock.empty())
        return;
    const TitleBlockChoice choice = SplitTitleBlock(m_titleBlock);
    auto symbol = std::make_unique<CDravSymbol>();
    if (!symbol->LoadFromLibrary(choice.library, choice.symbol, true))
        return;
    // Ownership of the symbol passes to the drawing; the art must use the returned pointer, not
    // the one that was loaded.
    CDravSymbol* held = m_drawing->InternSymbol(std::move(symbol));
    CDravPage* page = m_view->GetPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    if (!held || !layer)
        return;
    auto art = std::make_unique<CDravArt>();
    art->CDravDrwgItem::ConstructOnLayer(layer, held, -1);
    const Point32 at = TitleBlockPoint(m_drawing->m_pageWidth, m_drawing->m_pageHeight, GetDistance());
    art->m_x = at.x;
    art->m_y = at.y;
    // Worked out after the position is set, since the box is to match where the art now stands.
    art->m_rect = art->CalcBoundingRect();
    // Taken before the move below empties art, because the repaint still needs the item.
    CDravArt* placed = art.get();
    if (!page->AddItemWithUndo(std::move(art), 0, layer))
        return;
    m_view->InvalidateItemInAllPanes(*placed);
    // One title block per opening of the dialog.
    m_place->setEnabled(false);
}

} // namespace schematic
