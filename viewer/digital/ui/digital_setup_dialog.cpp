/*
 * Lets the user edit a viewer setup bus by bus, load and save it as a template, and maintain the
 * mnemonic tables that give bus values names. The main dialog edits a model that holds the whole
 * setup, while its widgets show a single bus at a time. StoreBus copies the widgets into the model
 * and ShowBus copies the model back, so an action that uses or replaces the shown bus stores it
 * first. While ShowBus fills the widgets, the loading_ flag keeps their change signals from
 * writing half-filled fields back.
 */
#include "viewer/digital/ui/digital_setup_dialog.h"

#include "common/eng_number.h"
#include "common/korvalen_file_dialog.h"
#include "platform/message_service.h"
#include "viewer/digital/mnemonic_select.h"
#include "viewer/digital/ui/mnemonic_select_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

namespace digital {

namespace {

// Pairs of label and pattern separated by '|', with "||" closing the list.
constexpr const char* kTemplateFilter = "Digital-Data View Template (*.DDT)|*.DDT| Text File (*.TXT)|*.TXT||";

// Drops the answer, so it suits plain notices only; questions call the service directly because
// they need the button pressed.
void message(const std::string& text, const std::string& caption, std::uint32_t style)
{
    platform::messages().show(text, caption, style);
}

// Takes the bytes as UTF-8, the reverse of the toStdString calls that read the fields back.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- CMnemonicDefDlg

CMnemonicDefDlg::CMnemonicDefDlg(MnemonicTable table, const std::string& name, QWidget* parent)
    : QDialog(parent), table_(std::move(table)), name_(new QLineEdit(q(name))),
      list_(new QTableWidget(static_cast<int>(table_.size()), 2))
{
    // The list takes its row count from table_, so table_ must be declared ahead of list_ in the
    // class: members are initialized in declaration order.
    setWindowTitle("Mnemonic Table Definition");
    list_->setHorizontalHeaderLabels({"Value", "Mnemonic"});
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    for (int v = 0; v < list_->rowCount(); ++v) {
        auto* value = new QTableWidgetItem(QString::number(v));
        // The row number is the index into the table, so the value column must not be editable.
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        list_->setItem(v, 0, value);
        list_->setItem(v, 1, new QTableWidgetItem(q(table_[static_cast<std::size_t>(v)])));
    }
    auto* form = new QFormLayout;
    form->addRow("Definition Name:", name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMnemonicDefDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMnemonicDefDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

std::string CMnemonicDefDlg::Name() const
{
    return name_->text().toStdString();
}

// Works on a copy, so table_ changes only after the name and the entries pass the check. A refused
// name keeps the dialog open with the name selected for retyping.
void CMnemonicDefDlg::accept()
{
    MnemonicTable edited = table_;
    // Each mnemonic is cut to 256 characters. The constructor filled every cell of column 1, so
    // item() finds one for each row.
    for (int v = 0; v < list_->rowCount(); ++v)
        edited[static_cast<std::size_t>(v)] = list_->item(v, 1)->text().left(256).toStdString();
    if (const auto problem = CheckMnemonicTable(Name(), edited)) {
        if (!problem->question) {
            // Finding "To save" at position 0 makes this a prefix test; such texts appear without
            // the warning icon.
            message(problem->text, "Error",
                    problem->text.rfind("To save", 0) == 0 ? platform::mb::Ok : platform::mb::IconWarning);
            name_->setFocus();
            name_->selectAll();
            return;
        }
        // Yes gives up the edit and closes the dialog as cancelled; any other answer returns to
        // the table with the edits still in place.
        if (platform::messages().show(problem->text, "Error", platform::mb::IconQuestion | platform::mb::YesNo) ==
            platform::id::Yes)
            reject();
        return;
    }
    table_ = std::move(edited);
    QDialog::accept();
}

// ---- CDigiInitDlg

CDigiInitDlg::CDigiInitDlg(DigitalSetup setup, std::string source_path, std::string profile, QWidget* parent)
    : QDialog(parent), model_(std::move(setup)), source_path_(std::move(source_path)), profile_(std::move(profile)),
      clock_(new QLineEdit), rising_(new QRadioButton("Positive Transition")),
      falling_(new QRadioButton("NegativeTransition")), bus_count_(new QSpinBox), bus_index_(new QSpinBox),
      bus_label_(new QLabel("Bus 1")), name_(new QLineEdit), node_count_(new QSpinBox), encoding_(new QComboBox),
      display_(new QComboBox), sensed_(new QRadioButton("Automatically Sense Logic Levels from Simulation Results.")),
      specified_(new QRadioButton("Specify Voltages:")), level0_(new QLineEdit), level1_(new QLineEdit),
      invert_(new QCheckBox("Invert")), nodes_(new QListWidget), comments_(new QPlainTextEdit)
{
    setWindowTitle("Digital-Data Viewer Initialization");
    // The limits here are the fixed maximums; ShowBus later narrows the bus index to the buses
    // that exist.
    bus_count_->setRange(1, kMaxBuses);
    bus_index_->setRange(1, kMaxBuses);
    node_count_->setRange(1, kMaxNodes);
    name_->setMaxLength(10);
    encoding_->addItems({"Binary", "BCD"});
    auto* form = new QFormLayout;
    form->addRow("Clock Node:", clock_);
    auto* edges = new QHBoxLayout;
    edges->addWidget(rising_);
    edges->addWidget(falling_);
    form->addRow("Data Time:", edges);
    form->addRow("Bus Count:", bus_count_);
    form->addRow(bus_label_, bus_index_);
    form->addRow("Name:", name_);
    form->addRow("Node Count:", node_count_);
    form->addRow("Encoding:", encoding_);
    form->addRow("Display:", display_);
    form->addRow(sensed_);
    form->addRow(specified_);
    form->addRow("Logic 0:", level0_);
    form->addRow("Logic 1:", level1_);
    form->addRow(invert_);
    form->addRow("Nodes (MSB first):", nodes_);
    auto* tables = new QHBoxLayout;
    // Each caption is paired with its slot, so a further table button needs just one more entry
    // here.
    for (auto [text, slot] :
         {std::pair{"Add", &CDigiInitDlg::OnAddTable}, std::pair{"Edit", &CDigiInitDlg::OnEditTable},
          std::pair{"Delete", &CDigiInitDlg::OnDeleteTable}}) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, slot);
        tables->addWidget(button);
    }
    form->addRow("Mnemonic Table:", tables);
    form->addRow("Template Comments:", comments_);
    auto* load = new QPushButton("Load From Template File ...");
    auto* save = new QPushButton("Save To Template File ...");
    connect(load, &QPushButton::clicked, this, &CDigiInitDlg::OnLoadTemplate);
    connect(save, &QPushButton::clicked, this, &CDigiInitDlg::OnSaveTemplate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->addButton(load, QDialogButtonBox::ActionRole);
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDigiInitDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDigiInitDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The widgets are filled before the change signals are connected below. Otherwise the first
    // setValue would run StoreBus and overwrite the model with fields that are still empty.
    clock_->setText(q(model_.Setup().clock_node));
    (model_.Setup().transition ? falling_ : rising_)->setChecked(true);
    comments_->setPlainText(q(model_.Setup().comments));
    bus_count_->setValue(static_cast<int>(model_.Setup().buses.size()));
    ShowBus();
    connect(bus_count_, &QSpinBox::valueChanged, this, [this](int count) {
        StoreBus();
        model_.SetBusCount(count);
        bus_index_->setMaximum(count);
        ShowBus();
    });
    // The spin box counts from 1 and the model from 0, so index 3 shows bus 2. StoreBus runs while
    // the model still points at the old bus; after the switch it would write the old fields into
    // the new one.
    connect(bus_index_, &QSpinBox::valueChanged, this, [this](int index) {
        if (loading_)
            return;
        StoreBus();
        model_.ShowBus(index - 1);
        ShowBus();
    });
    // Storing first keeps node names already typed, because ShowBus rebuilds the node list from
    // the model.
    connect(node_count_, &QSpinBox::valueChanged, this, [this](int count) {
        if (loading_)
            return;
        StoreBus();
        model_.SetNodeCount(count);
        ShowBus();
    });
    connect(display_, &QComboBox::currentTextChanged, this, [this] { EnableBusFields(); });
    connect(specified_, &QRadioButton::toggled, this, [this] { EnableBusFields(); });
}

// Redraws every bus field from the model's current bus. The index, the node count and other fields
// emit signals as they are set, and loading_ makes the handlers for these ignore them.
void CDigiInitDlg::ShowBus()
{
    loading_ = true;
    const BusSetup& b = model_.Bus();
    bus_label_->setText(QString("Bus %1").arg(model_.CurrentBus() + 1));
    // The maximum is set before the value because a spin box clamps: with an old maximum of 1, a
    // value of 3 would end up as 1.
    bus_index_->setMaximum(static_cast<int>(model_.Setup().buses.size()));
    bus_index_->setValue(model_.CurrentBus() + 1);
    name_->setText(q(b.name));
    node_count_->setValue(static_cast<int>(b.nodes.size()));
    // The list has just two entries, so a setup with an encoding outside 0 to 1 shows the nearer
    // one.
    encoding_->setCurrentIndex(std::clamp(b.encoding, 0, 1));
    invert_->setChecked(b.invert != 0);
    (b.logic_type == 1 ? specified_ : sensed_)->setChecked(true);
    level0_->setText(q(FormatEngNumberStr(b.level0, 4, false)));
    level1_->setText(q(FormatEngNumberStr(b.level1, 4, false)));
    nodes_->clear();
    for (const std::string& node : b.nodes) {
        auto* item = new QListWidgetItem(q(node));
        // List items are not editable by default, and the node names are typed right here.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        nodes_->addItem(item);
    }
    FillDisplayList();
    loading_ = false;
    EnableBusFields();
}

// Rebuilds the choices after the bus or the tables change, then selects the display stored in the
// model. Callers outside ShowBus store the bus first, or an unsaved choice would be lost. A stored
// name that is no longer offered leaves the first choice selected.
void CDigiInitDlg::FillDisplayList()
{
    display_->clear();
    for (const std::string& choice : model_.DisplayChoices())
        display_->addItem(q(choice));
    display_->setCurrentText(q(model_.Bus().display));
}

// An analog display has no use for encoding, levels or inversion. The two level fields also need
// "Specify Voltages" to be checked.
void CDigiInitDlg::EnableBusFields()
{
    const bool analog = display_->currentText() == kAnalogDisplay;
    for (QWidget* w : std::initializer_list<QWidget*>{encoding_, sensed_, specified_, invert_})
        w->setEnabled(!analog);
    level0_->setEnabled(!analog && specified_->isChecked());
    level1_->setEnabled(!analog && specified_->isChecked());
}

// Checks and stores the two levels in turn, with -10 and 10 themselves allowed. Each is stored as
// soon as it passes: with "0.8" and "12", level0 becomes 0.8 while level1 keeps its old value, and
// the focus goes to the second field.
bool CDigiInitDlg::ReadLevels()
{
    BusSetup& b = model_.Bus();
    for (auto [field, level] : {std::pair{level0_, &b.level0}, std::pair{level1_, &b.level1}}) {
        double value = 0;
        if (!ParseEngNumber(field->text().left(20).toStdString().c_str(), value)) {
            message("Enter a number.", "Plotvane", platform::mb::Ok | platform::mb::IconWarning);
            field->setFocus();
            return false;
        }
        if (value < -10.0 || value > 10.0) {
            message("Please enter a number between -10 and 10.", "Plotvane",
                    platform::mb::Ok | platform::mb::IconWarning);
            field->setFocus();
            return false;
        }
        *level = value;
    }
    return true;
}

// Saves the shown bus along with the clock, edge and comments, which belong to the whole setup. It
// does nothing during loading, when the widgets do not yet match the model.
void CDigiInitDlg::StoreBus()
{
    if (loading_)
        return;
    DigitalSetup& s = model_.Setup();
    s.clock_node = clock_->text().toStdString();
    s.transition = falling_->isChecked() ? 1 : 0;
    s.comments = comments_->toPlainText().toStdString();
    BusSetup& b = model_.Bus();
    b.name = name_->text().toStdString();
    b.encoding = encoding_->currentIndex();
    b.display = display_->currentText().toStdString();
    b.logic_type = specified_->isChecked() ? 1 : 0;
    b.invert = invert_->isChecked() ? 1 : 0;
    // The list and the model may differ in length around a change of the node count, so the loop
    // stops at the shorter one.
    for (int i = 0; i < nodes_->count() && i < static_cast<int>(b.nodes.size()); ++i)
        b.nodes[static_cast<std::size_t>(i)] = nodes_->item(i)->text().trimmed().toStdString();
    // With sensed levels the fields are not read, so the stored levels stay as they were.
    if (b.logic_type == 1)
        ReadLevels();
}

void CDigiInitDlg::accept()
{
    StoreBus();
    if (model_.Bus().logic_type == 1 && !ReadLevels())
        return;
    // A problem names its bus, which is brought into view so the user sees the fields at fault. A
    // negative node means that the problem does not concern a single node.
    if (const auto problem = model_.Validate()) {
        message(problem->text, kIncompleteCaption, platform::mb::Ok | platform::mb::IconError);
        model_.ShowBus(problem->bus);
        ShowBus();
        if (problem->node >= 0)
            nodes_->setCurrentRow(problem->node);
        return;
    }
    QDialog::accept();
}

// Replaces the extension of the source path: "/work/rc.raw" gives "/work/rc.DDT". A dot ahead of
// the last slash belongs to a directory, so "/a.b/rc" has no extension and gives an empty name.
std::string CDigiInitDlg::ProposedTemplateName() const
{
    const std::size_t slash = source_path_.find_last_of("/\\");
    const std::size_t dot = source_path_.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return source_path_.substr(0, dot + 1) + "DDT";
}

// Reads straight into the model's setup, then refreshes the widgets from it.
void CDigiInitDlg::LoadTemplateText(const std::string& text)
{
    const TemplateReadResult result = ReadTemplate(text, model_.Setup());
    for (const TemplateMessage& m : result.messages)
        message(m.text, m.caption, platform::mb::Ok);
    // Comes before the header check because the reader may change the comments even when it
    // rejects the text.
    comments_->setPlainText(q(model_.Setup().comments));
    if (!result.header_ok)
        return;
    clock_->setText(q(model_.Setup().clock_node));
    (model_.Setup().transition ? falling_ : rising_)->setChecked(true);
    // The count's handler calls StoreBus, which would write the old fields over the loaded bus;
    // the flag turns that call into a no-op.
    loading_ = true;
    bus_count_->setValue(static_cast<int>(model_.Setup().buses.size()));
    loading_ = false;
    // The loaded setup may have fewer buses than the old one, so the view starts again at the
    // first.
    model_.ShowBus(0);
    ShowBus();
}

void CDigiInitDlg::OnLoadTemplate()
{
    common::CKorvalenFileDlg dialog(true, "DDT", ProposedTemplateName(), kTemplateFilter, this, profile_);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK || dialog.GetPathName().empty())
        return;
    std::ifstream in(dialog.GetPathName(), std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    LoadTemplateText(text.str());
}

void CDigiInitDlg::OnSaveTemplate()
{
    // Validation and writing work on the model, so edits still in the widgets must be stored
    // first.
    StoreBus();
    if (const auto problem = model_.Validate()) {
        message(problem->text, kIncompleteCaption, platform::mb::Ok | platform::mb::IconError);
        return;
    }
    std::string name = ProposedTemplateName();
    if (name.empty())
        name = "Untitled.DDT";
    common::CKorvalenFileDlg dialog(false, "DDT", name, kTemplateFilter, this, profile_);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK || dialog.GetPathName().empty())
        return;
    std::ofstream out(dialog.GetPathName(), std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    const std::string text = WriteTemplate(model_.Setup());
    out << text;
    // WriteTemplate can change the comments, for example by adding a final line break, so the
    // field is filled again to match the model.
    comments_->setPlainText(q(model_.Setup().comments));
}

void CDigiInitDlg::OnAddTable()
{
    StoreBus();
    // No table comes back when the bus has too many nodes. 16 nodes already mean 65536 values, the
    // largest MAPSIZE the template reader accepts.
    const auto table = model_.NewTable();
    if (!table) {
        message("A mnemonic table can cover at most 16 nodes.", "Error", platform::mb::Ok | platform::mb::IconWarning);
        return;
    }
    CMnemonicDefDlg dialog(*table, {}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    model_.Setup().tables.Set(dialog.Name(), dialog.Table());
    FillDisplayList();
}

void CDigiInitDlg::OnEditTable()
{
    StoreBus();
    const auto names = model_.FittingTables(static_cast<int>(model_.Bus().nodes.size()));
    // With no table that fits the node count there is nothing to edit, so the command becomes Add.
    if (names.empty())
        return OnAddTable();
    const auto chosen = ChooseFittingTable(names, PickTable());
    // Both a cancelled choice and a name that is not found end up as a null table, so one check
    // covers them.
    const MnemonicTable* table = chosen ? model_.Setup().tables.Find(*chosen) : nullptr;
    if (!table)
        return;
    // The dialog takes the table by value, so the setup stays untouched until OK.
    CMnemonicDefDlg dialog(*table, *chosen, this);
    if (dialog.exec() == QDialog::Accepted)
        model_.Setup().tables.Set(dialog.Name(), dialog.Table());
}

void CDigiInitDlg::OnDeleteTable()
{
    StoreBus();
    const auto names = model_.FittingTables(static_cast<int>(model_.Bus().nodes.size()));
    const auto chosen = ChooseFittingTable(names, PickTable());
    if (!chosen)
        return;
    // Deletion goes ahead only on an explicit Yes; closing the question counts as No.
    if (platform::messages().show("Are you sure that you want to delete the '" + *chosen + "' mnemonic table?",
                                  "Delete Map?", platform::mb::IconQuestion | platform::mb::YesNo) != platform::id::Yes)
        return;
    model_.Setup().tables.Remove(*chosen);
    FillDisplayList();
}

// The picker captures this dialog as parent for the selection window, so it must not outlive it.
// Both callers use it at once.
TablePicker CDigiInitDlg::PickTable()
{
    return [this](const std::vector<std::string>& names) { return CMnemonicSelectDlg::Pick(names, this); };
}

} // namespace digital
