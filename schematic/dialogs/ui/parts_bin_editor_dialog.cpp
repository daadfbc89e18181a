/*
 * Shows the bin's tabs, the parts of the chosen tab and the part handed over by the browser, and
 * passes the commands on to m_model. The combo boxes are filled from the model, and each row
 * carries the model's index as item data, since row and index may differ. The description field
 * has an edit mode of its own; handlers that change the chosen tab or part first call
 * FinishDescription, so that typed text reaches the part it was typed for. On OK, accept() gives
 * the folder to the model's ApplyOk and keeps the chosen tab for the caller.
 */
#include "schematic/dialogs/ui/parts_bin_editor_dialog.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace schematic {

CTabNameDlg::CTabNameDlg(const std::string& prompt, const std::string& name, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Enter New Name");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NamedControl(new QLabel(platform::toQString(prompt), this), kPrompt));
    m_name = NamedControl(new QLineEdit(platform::toQString(name), this), kName);
    layout->addWidget(m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With the old name selected, typing replaces it at once.
    m_name->selectAll();
    m_name->setFocus();
}

std::string CTabNameDlg::Name() const
{
    return platform::fromQString(m_name->text());
}

CPartsBinEditor::CPartsBinEditor(PartsBinEditorModel model, std::string folder, QWidget* parent)
    : QDialog(parent), m_model(std::move(model)), m_folder(std::move(folder))
{
    setWindowTitle("Parts Bin Editor");
    auto* layout = new QVBoxLayout(this);

    auto* tabGroup = new QGroupBox("Parts Bin Tabs", this);
    auto* tabRow = new QHBoxLayout(tabGroup);
    m_tabs = NamedControl(new QComboBox(tabGroup), kTabList);
    tabRow->addWidget(m_tabs, 1);
    const struct {
        int id;
        const char* text;
        void (CPartsBinEditor::*handler)();
    } tabButtons[] = {{kRenameTab, "Rename Tab", &CPartsBinEditor::OnRenameTab},
                      {kDeleteTab, "Delete Tab", &CPartsBinEditor::OnDeleteTab},
                      {kAddTab, "Add Tab", &CPartsBinEditor::OnAddTab}};
    for (const auto& b : tabButtons) {
        auto* button = NamedControl(new QPushButton(b.text, tabGroup), b.id);
        connect(button, &QPushButton::clicked, this, b.handler);
        tabRow->addWidget(button);
    }
    layout->addWidget(tabGroup);

    auto* partGroup = new QGroupBox("Parts In Tab", this);
    auto* partGrid = new QGridLayout(partGroup);
    m_parts = NamedControl(new QComboBox(partGroup), kPartList);
    m_description = NamedControl(new QLineEdit(partGroup), kPartDescription);
    // Read-only is also the mark that no edit is running: OnEditDescription lifts it and
    // FinishDescription sets it again.
    m_description->setReadOnly(true);
    // Lets eventFilter see when the field loses the focus.
    m_description->installEventFilter(this);
    auto* deletePart = NamedControl(new QPushButton("Delete Part FromTab", partGroup), kDeletePart);
    m_editDescription = NamedControl(new QPushButton("Edit Part Description", partGroup), kEditDescription);
    connect(deletePart, &QPushButton::clicked, this, &CPartsBinEditor::OnDeletePart);
    connect(m_editDescription, &QPushButton::clicked, this, &CPartsBinEditor::OnEditDescription);
    partGrid->addWidget(m_parts, 0, 0);
    partGrid->addWidget(deletePart, 0, 1);
    partGrid->addWidget(m_description, 1, 0);
    partGrid->addWidget(m_editDescription, 1, 1);
    layout->addWidget(partGroup);

    auto* browserGroup = new QGroupBox("Current Browser Part", this);
    auto* browserGrid = new QGridLayout(browserGroup);
    const struct {
        int id;
        const char* label;
    } fields[] = {{kBrowserName, "Name:"},
                  {kBrowserDescription, "Description:"},
                  {kBrowserType, "Part Type:"},
                  {kBrowserSubType, "Sub Type:"}};
    // ShowBrowserPart fills the fields by the same index, so a change of order in the table above
    // needs the same change there.
    for (int i = 0; i < 4; ++i) {
        browserGrid->addWidget(new QLabel(fields[i].label, browserGroup), i, 0);
        m_browserFields[i] = NamedControl(new QLineEdit(browserGroup), fields[i].id);
        m_browserFields[i]->setReadOnly(true);
        browserGrid->addWidget(m_browserFields[i], i, 1);
    }
    auto* addToTab = NamedControl(new QPushButton("Add To Tab", browserGroup), kAddToTab);
    connect(addToTab, &QPushButton::clicked, this, &CPartsBinEditor::OnAddToTab);
    browserGrid->addWidget(addToTab, 4, 1);
    layout->addWidget(browserGroup);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // The button box makes these buttons itself, so they get their id as object name afterwards,
    // for Control() to find them by it.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPartsBinEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // activated comes when the user picks a row, not from setCurrentIndex, so filling the boxes
    // does not run these handlers.
    connect(m_tabs, &QComboBox::activated, this, [this](int row) {
        // Must come before ChooseTab, or the typed text would go to a part of the new tab.
        FinishDescription();
        m_model.ChooseTab(m_tabs->itemData(row).toInt());
        FillPartCombo();
    });
    connect(m_parts, &QComboBox::activated, this, [this](int row) {
        FinishDescription();
        m_model.ChoosePart(m_parts->itemData(row).toInt());
        m_description->setText(platform::toQString(m_model.ChosenDescription()));
    });
    FillTabCombo();
    ShowBrowserPart();
}

QWidget* CPartsBinEditor::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

int CPartsBinEditor::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPartsBinEditor::FillTabCombo()
{
    m_tabs->clear();
    for (int tab : m_model.TabList()) {
        // The tab's index goes in as item data: if TabList gives 0, 1 and 3, row 2 carries 3, and
        // that is what ChooseTab receives.
        m_tabs->addItem(platform::toQString(m_model.Tabs()[static_cast<std::size_t>(tab)].currentName), tab);
        if (tab == m_model.CurrentTab())
            m_tabs->setCurrentIndex(m_tabs->count() - 1);
    }
    FillPartCombo();
}

void CPartsBinEditor::FillPartCombo()
{
    m_parts->clear();
    const int tab = m_model.CurrentTab();
    for (int part : m_model.PartList()) {
        const TabEntry& entry = m_model.Tabs()[static_cast<std::size_t>(tab)].entries[static_cast<std::size_t>(part)];
        m_parts->addItem(platform::toQString(entry.name), part);
        if (part == m_model.CurrentPart())
            m_parts->setCurrentIndex(m_parts->count() - 1);
    }
    // The description belongs to the chosen part, so it is refreshed with each refill.
    m_description->setText(platform::toQString(m_model.ChosenDescription()));
}

void CPartsBinEditor::ShowBrowserPart()
{
    const BrowserPart& part = m_model.GetBrowserPart();
    m_browserFields[0]->setText(platform::toQString(part.name));
    m_browserFields[1]->setText(platform::toQString(part.description));
    m_browserFields[2]->setText(platform::toQString(part.type));
    m_browserFields[3]->setText(platform::toQString(part.subType));
}

void CPartsBinEditor::SetBrowserPart(BrowserPart part)
{
    m_model.SetBrowserPart(std::move(part));
    ShowBrowserPart();
    // The user has just been working in the browser, so the editor is brought to the front to show
    // the new part.
    activateWindow();
    raise();
}

void CPartsBinEditor::PositionNear(const platform::Rect32& browserWindow)
{
    // The dialog is not shown yet, so it has to take its final size before width() and height()
    // are used.
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // The qualifier is needed: inside the class, the plain name would find this member and not the
    // free function that works out the place.
    const platform::Point32 at = schematic::PositionNear(browserWindow, width(), height(), area.width(), area.height());
    move(at.x, at.y);
}

std::optional<std::string> CPartsBinEditor::AskName(const std::string& prompt, const std::string& name)
{
    // When m_askName is set, it answers instead of the dialog. An empty optional means cancelled,
    // which stays distinct from an empty name that was typed.
    if (m_askName)
        return m_askName(prompt, name);
    CTabNameDlg dialog(prompt, name, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Name();
}

void CPartsBinEditor::OnRenameTab()
{
    FinishDescription();
    const int tab = m_model.CurrentTab();
    // A negative index means no tab is chosen and must not be used to index Tabs() below.
    if (tab < 0)
        return;
    const std::string name = m_model.Tabs()[static_cast<std::size_t>(tab)].currentName;
    // For a tab called Relays the prompt reads: For "Relays" Tab:. The list is refilled only if
    // the model took the new name.
    if (const auto typed = AskName("For \"" + name + "\" Tab:", name); typed && m_model.RenameTab(*typed))
        FillTabCombo();
}

void CPartsBinEditor::OnDeleteTab()
{
    FinishDescription();
    if (m_model.DeleteTab())
        FillTabCombo();
}

void CPartsBinEditor::OnAddTab()
{
    FinishDescription();
    if (const auto typed = AskName("For The New Tab:", ""); typed && m_model.AddTab(*typed))
        FillTabCombo();
}

void CPartsBinEditor::OnDeletePart()
{
    FinishDescription();
    if (m_model.DeletePart())
        FillPartCombo();
}

void CPartsBinEditor::OnEditDescription()
{
    if (m_model.CurrentPart() < 0)
        return;
    // The same button starts and ends an edit: the first press opens the field, the second stores
    // the text.
    if (m_description->isReadOnly()) {
        m_description->setReadOnly(false);
        m_description->selectAll();
        m_description->setFocus();
    } else {
        FinishDescription();
    }
}

void CPartsBinEditor::FinishDescription()
{
    // Without a running edit this does nothing, so the handlers can call it unconditionally.
    if (m_description->isReadOnly())
        return;
    m_description->setReadOnly(true);
    // The text goes to the part the model has chosen at this moment, which is why callers finish
    // the edit before they change that choice.
    m_model.SetChosenDescription(platform::fromQString(m_description->text()));
}

// The focus has already moved to its new widget when FocusOut arrives. Without the exception for
// the button, pressing it would end the edit here and the click that follows would start another.
bool CPartsBinEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the description for any control but its own button ends the
    // edit as that button's second press would.
    if (watched == m_description && event->type() == QEvent::FocusOut &&
        QApplication::focusWidget() != m_editDescription)
        FinishDescription();
    return QDialog::eventFilter(watched, event);
}

void CPartsBinEditor::OnAddToTab()
{
    FinishDescription();
    m_model.AddBrowserPart();
    FillPartCombo();
}

void CPartsBinEditor::accept()
{
    FinishDescription();
    const PartsBinEditorResult result = m_model.ApplyOk(m_folder);
    // The errors are shown whether or not the model accepted the result.
    for (const std::string& error : result.errors)
        platform::messages().show(error, "Dravmont Error", platform::mb::IconError);
    // Stored before the dialog ends, because OpenEditor reads ChosenTab() once DoModal has
    // returned.
    m_chosenTab = result.chosenTab;
    // A result that is not accepted still closes the dialog, but as cancelled, so the bar does not
    // reload its tabs.
    if (result.accepted)
        QDialog::accept();
    else
        QDialog::reject();
}

void CPartsBinEditor::CloseFromBrowser()
{
    // The dialog closes with either answer: yes goes through accept() above with its error
    // messages, no ends it as cancelled.
    if (m_model.ConfirmSaveOnClose())
        accept();
    else
        reject();
}

} // namespace schematic
