/*
 * Runs the dialogs around a subdrawing's properties: who uses it, a warning before a change that
 * affects users, and the make/modify window itself. CMakeSubdrawingDlg edits a MakeSubdrawing
 * object, m_rules; each port command changes the rules first and then redraws both pin lists from
 * them. Its accept copies the name over and lets the rules decide, which may bring up
 * CSubdrawingReferencesDlg through a callback. RunMakeSubdrawingDialog is the entry point: it runs
 * the window and has Answer turn the dialog result and the rules into the shell's reply.
 */
#include "schematic/dialogs/ui/subdrawing_dialogs.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace schematic {

namespace {

// Shared by the users window and the references warning, so the table has the id
// CSubdrawingUsersDlg::kList in both. Table row r shows rows[r], which DeleteSelected depends on.
QTableWidget* UsersTable(const std::vector<SubdrawingUsers::Row>& rows)
{
    auto* table = NamedControl(new QTableWidget(static_cast<int>(rows.size()), 2), CSubdrawingUsersDlg::kList);
    table->setHorizontalHeaderLabels({QStringLiteral("Drawing"), QStringLiteral("Count")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are selected because selectedRows, used for deleting, reports a row only if all
    // its columns are selected.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(platform::toQString(rows[static_cast<std::size_t>(r)].drawing)));
        table->setItem(r, 1, new QTableWidgetItem(platform::toQString(rows[static_cast<std::size_t>(r)].count)));
    }
    return table;
}

} // namespace

// ---- users ----

CSubdrawingUsersDlg::CSubdrawingUsersDlg(CDravDrawing& drawing, CDravConfig& config, QWidget* parent)
    : QDialog(parent), m_users(drawing, config), m_list(UsersTable(m_users.Rows()))
{
    setWindowTitle(QStringLiteral("Drawings Referencing This Subdrawing"));
    auto* deleteRef = NamedControl(new QPushButton(QStringLiteral("&Delete Ref...")), kDeleteRef);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(deleteRef);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSubdrawingUsersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSubdrawingUsersDlg::reject);
    // Deleting goes through m_users at once and leaves the window open; OK and Cancel come
    // afterwards.
    connect(deleteRef, &QPushButton::clicked, this, [this] { DeleteSelected(); });
}

// Looks a control up by its decimal id as object name; null when there is none.
QWidget* CSubdrawingUsersDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Rebuilds the table after a delete. clearContents keeps the column headers, and the row count is
// set anew because there may be fewer rows than before.
void CSubdrawingUsersDlg::Fill()
{
    const auto& rows = m_users.Rows();
    m_list->clearContents();
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        m_list->setItem(r, 0, new QTableWidgetItem(platform::toQString(rows[static_cast<std::size_t>(r)].drawing)));
        m_list->setItem(r, 1, new QTableWidgetItem(platform::toQString(rows[static_cast<std::size_t>(r)].count)));
    }
}

// The selection model promises no order, so the set puts the rows in ascending order: rows 3 and 1
// are passed as 1, 3. They are positions in m_users.Rows(), which a delete can shift, so the table
// must be refilled before the next one.
void CSubdrawingUsersDlg::DeleteSelected()
{
    std::set<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.insert(index.row());
    m_users.DeleteRows({rows.begin(), rows.end()});
    Fill();
}

// If the rules refuse, the window stays open with its rows.
void CSubdrawingUsersDlg::accept()
{
    if (m_users.Ok())
        QDialog::accept();
}

// Accepted means the user wants the change in spite of the references; Cancel, like Escape, gives
// Rejected. The users are read from the drawing when the window is built, and the table offers no
// deleting here.
CSubdrawingReferencesDlg::CSubdrawingReferencesDlg(CDravDrawing& drawing, CDravConfig& config, const std::string& text,
                                                   QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Current References To This Subdrawing:"));
    auto* warning = NamedControl(new QLabel(platform::toQString(text)), 1663);
    warning->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Ignore - Change Anyway"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(UsersTable(SubdrawingUserRows(drawing.ReadSubdrawingUsers(config))));
    layout->addWidget(warning);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// ---- make subdrawing ----

CMakeSubdrawingDlg::CMakeSubdrawingDlg(CDravDrawing& drawing, CDravConfig& config, QWidget* parent)
    : QDialog(parent), m_drawing(drawing), m_config(config), m_rules(drawing, config),
      m_name(NamedControl(new QLineEdit, kName)), m_nodes(NamedControl(new QListWidget, kNodes)),
      m_numbers(NamedControl(new QListWidget, kNumbers)), m_names(NamedControl(new QListWidget, kNames)),
      m_remove(NamedControl(new QPushButton(QStringLiteral("&Remove")), kRemove)),
      m_moveUp(NamedControl(new QPushButton(QStringLiteral("Move &Up")), kMoveUp)),
      m_moveDown(NamedControl(new QPushButton(QStringLiteral("Move &Down")), kMoveDown)),
      m_hidden(NamedControl(new QPushButton(QStringLiteral("Hidden / &Vis")), kHidden))
{
    setWindowTitle(m_rules.Modifying() ? QStringLiteral("Modify Subdrawing Properties")
                                       : QStringLiteral("Make Subdrawing"));
    auto* path = NamedControl(new QLineEdit(platform::toQString(m_rules.DrawingPath())), kPath);
    auto* configName = NamedControl(new QLineEdit(platform::toQString(m_rules.ConfigName())), kConfigName);
    path->setReadOnly(true);
    configName->setReadOnly(true);
    // Set before the text, so a longer name from the rules is cut to the limit on display; accept
    // then reads the cut name back.
    m_name->setMaxLength(static_cast<int>(MakeSubdrawing::kMaxNameLength));
    m_name->setText(platform::toQString(m_rules.name));
    // The order is fixed: a text's index is its button's group id, its offset from kFirstChoice
    // and the value of symbolChoice, which Answer casts to the shell's SymbolChoice. "Edit Current
    // Symbol..." is 3 in each of these places.
    const char* choiceTexts[] = {"Use Wizard to Create Symbol...", "Use Default Symbol", "Get Symbol From Library...",
                                 "Edit Current Symbol...", "No Change"};
    auto* symbol = new QGroupBox(QStringLiteral("Symbol"));
    auto* symbolRows = new QVBoxLayout(symbol);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto* b = NamedControl(new QRadioButton(QString::fromLatin1(choiceTexts[i])), kFirstChoice + i);
        group->addButton(b, i);
        symbolRows->addWidget(b);
        m_choices.push_back(b);
        // Choices 3 and 4 refer to a symbol that exists already, so they show only when a
        // subdrawing is being modified.
        b->setVisible(i < 3 || m_rules.Modifying());
    }
    // Used as an index without a check: symbolChoice must be 0 to 4, and a new subdrawing should
    // start with one of the three visible choices.
    m_choices[static_cast<std::size_t>(m_rules.symbolChoice)]->setChecked(true);
    for (const std::string& n : m_rules.NodeNames())
        m_nodes->addItem(platform::toQString(n));
    // With no nodes the current row stays -1, and OnAdd then does nothing.
    m_nodes->setCurrentRow(0);
    auto* add = NamedControl(new QPushButton(QStringLiteral(">> &Add >>")), kAdd);
    auto* users = NamedControl(new QPushButton(QStringLiteral("&Users...")), kUsers);
    auto* del = NamedControl(new QPushButton(QStringLiteral("&Delete...")), kDelete);
    users->setVisible(m_rules.Modifying());
    del->setVisible(m_rules.Modifying());

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Drawing:")), 0, 0);
    grid->addWidget(path, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Configuration:")), 1, 0);
    grid->addWidget(configName, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Subdrawing Name:")), 2, 0);
    grid->addWidget(m_name, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nodes:")), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Pins:")), 3, 2);
    // The node list and both pin lists span grid rows 4 to 8, beside the column of five buttons.
    grid->addWidget(m_nodes, 4, 0, 5, 1);
    grid->addWidget(add, 4, 1);
    grid->addWidget(m_remove, 5, 1);
    grid->addWidget(m_moveUp, 6, 1);
    grid->addWidget(m_moveDown, 7, 1);
    grid->addWidget(m_hidden, 8, 1);
    grid->addWidget(m_numbers, 4, 2, 5, 1);
    grid->addWidget(m_names, 4, 3, 5, 1);
    grid->addWidget(symbol, 9, 0, 1, 2);
    grid->addWidget(users, 9, 2);
    grid->addWidget(del, 9, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CMakeSubdrawingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMakeSubdrawingDlg::reject);
    // The symbol choice goes into the rules at each click, unlike the name, which waits for
    // accept.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_rules.symbolChoice = id; });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_nodes, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    // This and the next three commands share a pattern: the port method changes the rules and
    // returns a row, and FillPorts redraws the lists and selects that row.
    connect(m_remove, &QPushButton::clicked, this,
            [this] { FillPorts(m_rules.Ports().Remove(m_names->currentRow())); });
    connect(m_moveUp, &QPushButton::clicked, this,
            [this] { FillPorts(m_rules.Ports().Move(m_names->currentRow(), -1)); });
    connect(m_moveDown, &QPushButton::clicked, this,
            [this] { FillPorts(m_rules.Ports().Move(m_names->currentRow(), +1)); });
    connect(m_hidden, &QPushButton::clicked, this,
            [this] { FillPorts(m_rules.Ports().ToggleHidden(m_names->currentRow())); });
    // The two pin lists show the same ports, and m_names holds the row the commands use. A click
    // on a number therefore moves the selection in the names. Row -1, sent when m_numbers is
    // cleared, is not passed on.
    connect(m_numbers, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_names->setCurrentRow(row);
    });
    connect(m_names, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(users, &QPushButton::clicked, this, [this] { CSubdrawingUsersDlg(m_drawing, m_config, this).exec(); });
    // Any answer other than Delete leaves the window open. kDeleteAnswer is a dialog result of its
    // own, which Answer tells apart from Accepted.
    connect(del, &QPushButton::clicked, this, [this] {
        if (m_rules.Delete() == MakeSubdrawing::Answer::Delete)
            done(kDeleteAnswer);
    });
    // Selects the first port, or none (-1) when there are no ports yet.
    FillPorts(m_rules.Ports().Rows() > 0 ? 0 : -1);
}

QWidget* CMakeSubdrawingDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Both lists are rebuilt whole from the rules, so they cannot drift apart after a command. select
// is the row to make current in the names, -1 for none.
void CMakeSubdrawingDlg::FillPorts(int select)
{
    const SubdrawingPorts& ports = m_rules.Ports();
    m_numbers->clear();
    m_names->clear();
    for (const std::string& n : ports.Numbers())
        m_numbers->addItem(platform::toQString(n));
    for (const std::string& n : ports.Names())
        m_names->addItem(platform::toQString(n));
    m_names->setCurrentRow(select);
    // Called directly because the list sends no signal when the current row was -1 and stays so,
    // as with an empty port list.
    UpdateButtons();
}

// Row -1 also reaches CanMoveUp and CanMoveDown, which have to answer for it themselves. It comes
// up in passing whenever FillPorts clears the names.
void CMakeSubdrawingDlg::UpdateButtons()
{
    const int row = m_names->currentRow();
    const bool any = row >= 0 && m_rules.Ports().Rows() > 0;
    m_remove->setEnabled(any);
    m_hidden->setEnabled(any);
    m_moveUp->setEnabled(m_rules.Ports().CanMoveUp(row));
    m_moveDown->setEnabled(m_rules.Ports().CanMoveDown(row));
}

// After adding, the node selection steps on, so repeated clicks add one node after another. With
// three nodes, row 0 moves to 1, and at row 2 the test 3 < 3 fails and the last node stays
// current.
void CMakeSubdrawingDlg::OnAdd()
{
    const int node = m_nodes->currentRow();
    if (node < 0)
        return;
    // The node goes to the rules as the list's text converted back, so both conversions have to
    // match for the name to survive.
    FillPorts(m_rules.Ports().Add(platform::fromQString(m_nodes->item(node)->text())));
    if (node + 1 < m_nodes->count())
        m_nodes->setCurrentRow(node + 1);
}

// The name must be in the rules before Ok runs, since Ok is given nothing but the callback. An
// answer other than Ok keeps the window open with the user's entries.
void CMakeSubdrawingDlg::accept()
{
    m_rules.name = platform::fromQString(m_name->text());
    // A function set in askReferences takes the place of the warning window. Either one returns
    // true to go on with the change.
    std::function<bool(const std::string&)> references = askReferences;
    if (!references)
        references = [this](const std::string& text) {
            return CSubdrawingReferencesDlg(m_drawing, m_config, text, this).exec() == QDialog::Accepted;
        };
    if (m_rules.Ok(references) == MakeSubdrawing::Answer::Ok)
        QDialog::accept();
}

// Takes the value returned by exec. Delete carries no name or ports, and a cancelled dialog gives
// the default answer, so the caller should look at result before the other fields.
EditorShell::MakeSubdrawingAnswer CMakeSubdrawingDlg::Answer(int result) const
{
    EditorShell::MakeSubdrawingAnswer a;
    if (result == kDeleteAnswer) {
        a.result = EditorShell::MakeSubdrawingAnswer::Delete;
        return a;
    }
    if (result != QDialog::Accepted)
        return a;
    a.result = EditorShell::MakeSubdrawingAnswer::Ok;
    a.name = m_rules.name;
    a.visible = m_rules.Ports().VisibleNames();
    a.hidden = m_rules.Ports().HiddenNames();
    // A bare cast: the enum's values must follow the order of the radio buttons.
    a.symbol = static_cast<EditorShell::MakeSubdrawingAnswer::SymbolChoice>(m_rules.symbolChoice);
    return a;
}

EditorShell::MakeSubdrawingAnswer RunMakeSubdrawingDialog(CDravDrawing& drawing, QWidget* parent)
{
    // Without a current configuration no window opens, and the caller gets the same default answer
    // as after Cancel.
    CDravConfig* config = drawing.CurrentConfig();
    if (!config)
        return {};
    CMakeSubdrawingDlg dlg(drawing, *config, parent);
    // The answer is built while dlg still exists, because it is taken from the dialog's rules.
    return dlg.Answer(dlg.exec());
}

} // namespace schematic
