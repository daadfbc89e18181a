/*
 * Runs the modeless results window: a measurement tree on the left, a list of results on the
 * right, and buttons for limits, clipboard, report and precision. The tree's selection drives the
 * list: it is decoded into a ResultsSelection, `results_` fills its rows from the document for it,
 * and the list widget is rebuilt from those rows. Clicking a row goes the other way and selects
 * that measurement's node in the tree. `rules_` holds the tree model and its view slot from
 * construction until `done` drops it, so entry points such as `Select` and `Refresh` test it
 * first. Setting or restoring limits changes the document, marks the drawing dirty and refills the
 * list.
 */
#include "browser/dialogs/ui/measurement_results_dialog.h"

#include "browser/dialogs/ui/measurement_tree_view.h"
#include "browser/launcher/marriks_link.h"
#include "browser/launcher/text_editor_link.h"
#include "browser/netlist/browser_app.h"
#include "browser/netlist/spice_doc.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/integer_entry.h"
#include "common/korvalen_file_dialog.h"
#include "platform/automation.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/picture_export.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace browser {

using korvalen::NamedControl;

namespace {

// One range serves both the parsing of the precision box and the message shown for a bad entry, so
// the two cannot disagree.
constexpr korvalen::IntegerRange kPrecisionRange{kResultsPrecisionMin, kResultsPrecisionMax};
constexpr const char* kEditorProfile = "Drav5";

// Column widths are measured from a sample value in the dialog's font. If the sample takes 60
// pixels, column 0, which also carries the verdict icon, gets 60 + 99 = 159 and each other column
// 60 + 14 = 74. The constructor later sizes the window from the sum of these widths.
QTreeWidget* ResultsList(const QFontMetrics& metrics)
{
    auto* list = NamedControl(new QTreeWidget, CMeasResultsDlg::kResultsList);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setColumnCount(kResultsColumnCount);
    list->setIconSize(kVerdictIconSize);
    list->header()->setSectionsClickable(true);
    list->header()->setDefaultAlignment(Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    const int unit = metrics.horizontalAdvance(QStringLiteral("555.55Meg"));
    QStringList titles;
    for (int column = 0; column < kResultsColumnCount; ++column) {
        titles << QString::fromLatin1(kResultsColumnTitles[column]);
        list->setColumnWidth(column, unit + (column == 0 ? 99 : 14));
    }
    list->setHeaderLabels(titles);
    return list;
}

// Returns an item without a parent; `ShowList` hands it to the list widget, which then owns it.
// Items must stay in the order of `results_.rows()`, because a clicked item's index is used to
// look up its measure.
QTreeWidgetItem* ResultsItem(const ResultsRow& row)
{
    QStringList cells;
    for (const std::string& cell : row.cells)
        cells << platform::toQString(cell);
    auto* item = new QTreeWidgetItem(cells);
    item->setIcon(0, QIcon(QPixmap::fromImage(VerdictIconImage(row.icon))));
    for (int column = 0; column < kResultsColumnCount; ++column)
        item->setTextAlignment(column, Qt::AlignCenter);
    return item;
}

// Gives the chosen path, or nothing when the dialog ends with anything but IDOK, which callers
// treat as a silent cancel.
std::optional<std::string> ChooseLimitsFileWithDialog(QWidget* parent, bool open, const std::string& defaultPath)
{
    common::CKorvalenFileDlg files(open, "txt", defaultPath, kLimitsFileFilter, parent, kEditorProfile);
    if (files.DoModal() != common::CKorvalenFileDlg::IDOK)
        return std::nullopt;
    return files.GetPathName();
}

bool OpenFileInTextEditor(const std::string& path)
{
    return OpenInTextEditor(path, "");
}

} // namespace

// The window can only be judged after construction, since the constructor is what asks for a view
// slot. Without one it is deleted before it is ever shown and the caller gets null. Otherwise the
// window deletes itself on closing, so the caller must not delete it and should drop its pointer
// when `closed` is called.
CMeasResultsDlg* CMeasResultsDlg::Open(SpiceDoc& doc, QWidget* owner)
{
    auto* dialog = new CMeasResultsDlg(doc, owner);
    if (!dialog->HasSlot()) {
        platform::messages().show(kTooManyResultsMessage, "", platform::mb::IconError);
        delete dialog;
        return nullptr;
    }
    dialog->show();
    dialog->raise();
    return dialog;
}

// The precision starts from the application's value, which `OnPrecisionEdited` writes back, so a
// later window opens with the last one accepted. Without a slot the constructor stops before the
// tree is built, leaving an object fit only for `HasSlot` and deletion.
CMeasResultsDlg::CMeasResultsDlg(SpiceDoc& doc, QWidget* owner)
    : QDialog(owner), doc_(doc), results_(doc.app().resultsPrecision)
{
    setWindowTitle(QStringLiteral("Measurement Results"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The file chooser and the text editor are reached through members, so either can be replaced
    // by assignment without touching the button handlers.
    chooseLimitsFile = [this](bool open, const std::string& path) {
        return ChooseLimitsFileWithDialog(this, open, path);
    };
    openInTextEditor = OpenFileInTextEditor;
    rules_ = std::make_unique<MeasurementsPageRules>(doc);

    tree_ = new CMeasurementTreeView;
    tree_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("OPERATINGPOINT")) * 2);
    list_ = ResultsList(fontMetrics());
    title_ = NamedControl(new QLineEdit, kTitleBox);
    title_->setReadOnly(true);
    precision_ = NamedControl(new QLineEdit, kPrecisionBox);
    precision_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")));

    // The list is rebuilt only when `SortBy` reports true; the widget's own sorting stays unused,
    // so that its rows keep matching those of `results_`.
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (results_.SortBy(column))
            ShowList();
    });
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { OnRowClicked(list_->indexOfTopLevelItem(item)); });
    connect(precision_, &QLineEdit::editingFinished, this, &CMeasResultsDlg::OnPrecisionEdited);
    // Passing true lets a move within the same test keep the list and just change the current row.
    tree_->onSelectionChanged = [this] { FillList(true); };

    auto* setLimits = korvalen::NamedButton("Set Limits", kSetLimitsButton);
    auto* saveLimits = korvalen::NamedButton("Save Limits", kSaveLimitsButton);
    auto* restoreLimits = korvalen::NamedButton("Restore Limits", kRestoreLimitsButton);
    auto* copy = korvalen::NamedButton("Copy to Clipboard", kCopyButton);
    auto* saveReport = korvalen::NamedButton("Save Report", kSaveReportButton);
    auto* ok = korvalen::NamedButton("OK", kOkButton);
    // No help page describes this window yet.
    auto* help = korvalen::NamedButton("Help", kHelpButton);
    help->setEnabled(false);
    ok->setDefault(true);
    connect(setLimits, &QPushButton::clicked, this, &CMeasResultsDlg::OnSetLimits);
    connect(saveLimits, &QPushButton::clicked, this, &CMeasResultsDlg::OnSaveLimits);
    connect(restoreLimits, &QPushButton::clicked, this, &CMeasResultsDlg::OnRestoreLimits);
    connect(copy, &QPushButton::clicked, this, &CMeasResultsDlg::OnCopyToClipboard);
    connect(saveReport, &QPushButton::clicked, this, &CMeasResultsDlg::OnSaveReport);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* listSide = new QVBoxLayout;
    listSide->addWidget(title_);
    listSide->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {setLimits, saveLimits, restoreLimits, copy, saveReport})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("Precision:")));
    buttons->addWidget(precision_);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    listSide->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(listSide, 1);

    // The header's length is the sum of the column widths. With a `listWidth` of 604 and a tree
    // minimum of 200 the window opens 604 + 200 + 40 = 844 wide and may grow to 844 + 302 = 1146;
    // its height runs from 420 to 1260.
    const int listWidth = list_->header()->length() + 4;
    resize(listWidth + tree_->minimumWidth() + 40, 420);
    // Never smaller than at the start; at most three times as high, and no
    // wider than what shows the whole list.
    setMinimumSize(size());
    setMaximumSize(width() + listWidth / 2, 3 * height());
    if (!HasSlot())
        return;
    // The tree is built and its upper three levels expanded, then the list
    // shows what the tree selects.
    doc.pageRefresh.measurements = 1;
    ShowTree(rules_->Activate());
    // Fills explicitly, so the list has its content even if building the tree did not report a
    // selection change.
    FillList(true);
}

CMeasResultsDlg::~CMeasResultsDlg() = default;

// False both when no slot was to be had and after `done` has dropped `rules_`.
bool CMeasResultsDlg::HasSlot() const
{
    return rules_ && rules_->tree().slot() != kNoMeasureViewSlot;
}

// Translates the selected node into the form `results_` and the limits functions take. With
// nothing decodable selected the answer is a default ResultsSelection, so callers need no separate
// check.
ResultsSelection CMeasResultsDlg::TreeSelection() const
{
    if (!rules_)
        return {};
    const MeasureTreeSelection decoded = rules_->tree().Decode(tree_->SelectedNode());
    if (decoded.level == MeasureTreeLevel::None)
        return {};
    return {decoded.simulation, static_cast<AnalysisKind>(decoded.analysisKind), decoded.test, decoded.measurement};
}

// Collects the tests of the whole tree, not just the selected one, in tree order. A test node
// whose children carry data 0, 1 and 2 yields one entry with measurements {0, 1, 2}; a test
// without children still yields an entry, with an empty list.
std::vector<ReportTestRef> CMeasResultsDlg::TreeReportTests() const
{
    std::vector<ReportTestRef> tests;
    if (!rules_)
        return tests;
    const MeasurementTree& tree = rules_->tree();
    for (int node : tree.Preorder()) {
        if (tree.node(node).level != MeasureTreeLevel::Test)
            continue;
        const MeasureTreeSelection decoded = tree.Decode(node);
        ReportTestRef ref{decoded.simulation, static_cast<AnalysisKind>(decoded.analysisKind), decoded.test, {}};
        for (int child : tree.ChildrenOf(node))
            ref.measurements.push_back(tree.node(child).data);
        tests.push_back(std::move(ref));
    }
    return tests;
}

// The changes must reach the widget first, because expanding and selecting refer to nodes of the
// updated tree. A negative `select` leaves the selection to the widget. Needs a live `rules_`,
// which the callers ensure.
void CMeasResultsDlg::ShowTree(const MeasurePageUpdate& update)
{
    tree_->Apply(rules_->tree(), update.changes);
    if (update.expandLevels)
        tree_->ExpandLevels(rules_->tree(), static_cast<int>(MeasureTreeLevel::Analysis));
    if (update.select >= 0)
        tree_->SelectNode(update.select);
}

// The most specific part given decides the node: a measurement of 0 or more wins over the test,
// the test over the analysis. With test and measurement both -1 and the analysis All, the set-up
// whose data equals `simulation` is looked for. False means that no node was found or the tree
// would not select it, and the list is then left alone.
bool CMeasResultsDlg::Select(const ResultsSelection& selection)
{
    if (!rules_)
        return false;
    const MeasurementTree& tree = rules_->tree();
    const int kind = static_cast<int>(selection.analysis);
    int node = -1;
    if (selection.measurement >= 0)
        node = tree.FindMeasurement(selection.simulation, kind, selection.test, selection.measurement);
    else if (selection.test >= 0)
        node = tree.FindTest(selection.simulation, kind, selection.test);
    else if (selection.analysis != AnalysisKind::All)
        node = tree.FindAnalysis(selection.simulation, kind);
    else
        for (int candidate : tree.Preorder())
            if (tree.node(candidate).level == MeasureTreeLevel::Setup &&
                tree.node(candidate).data == selection.simulation)
                node = candidate;
    if (node < 0 || !tree_->SelectNode(node))
        return false;
    FillList(true);
    return true;
}

// Rebuilds the tree from the document and then fills the list once. Pass false for
// `keepIfSameTest` when the values may have changed although the test is the same.
void CMeasResultsDlg::Refresh(bool keepIfSameTest)
{
    if (!rules_)
        return;
    // The selection is kept by its place in the tree across the rebuild.
    const std::vector<std::uint16_t> path = rules_->tree().PathOf(tree_->SelectedNode());
    // The path has to be taken before this point: node numbers belong to the old tree, while a
    // path can be looked up again in the new one. If it no longer leads anywhere, the selection
    // proposed by the rebuild stands.
    rules_->MarkDirty();
    MeasurePageUpdate update = rules_->RebuildIfDirty(tree_->SelectedNode());
    const int kept = path.empty() ? -1 : rules_->tree().NodeAtPath(path);
    if (kept >= 0)
        update.select = kept;
    // The callback is taken out while the tree changes, since it would otherwise refill the list
    // from a half-updated tree and always with true, whatever the caller asked for.
    const auto onSelection = std::exchange(tree_->onSelectionChanged, nullptr);
    ShowTree(update);
    tree_->onSelectionChanged = onSelection;
    FillList(keepIfSameTest);
}

// Every refill goes through here. Without measurements the widget keeps what it showed; for an
// unchanged test only the current row moves; otherwise the list is rebuilt. The missing-vectors
// message comes after `ShowList`, so the rows are already in place behind it.
void CMeasResultsDlg::FillList(bool keepIfSameTest)
{
    const MeasurementResults::FillResult fill = results_.Fill(doc_, TreeSelection(), keepIfSameTest);
    if (fill.outcome == MeasurementResults::FillOutcome::NoMeasurements) {
        platform::messages().show(kNoTestMeasurementsMessage, "", platform::mb::IconError);
        return;
    }
    if (fill.outcome == MeasurementResults::FillOutcome::SameTest) {
        const int row = results_.selectedRow();
        if (row >= 0 && row < list_->topLevelItemCount()) {
            list_->setCurrentItem(list_->topLevelItem(row));
            list_->scrollToItem(list_->topLevelItem(row));
        }
        return;
    }
    ShowList();
    if (fill.vectorsMissing && noteMissingVectors)
        platform::messages().show(kVectorsGoneMessage, "", platform::mb::IconError);
}

// Clearing the widget also loses its current row and deletes its items, so the row is restored
// from `results_`, after a range check because there may be none. The header of column 0 is set
// each time as it depends on what was filled.
void CMeasResultsDlg::ShowList()
{
    list_->clear();
    for (const ResultsRow& row : results_.rows())
        list_->addTopLevelItem(ResultsItem(row));
    list_->headerItem()->setText(0, platform::toQString(results_.meterHeader()));
    const int row = results_.selectedRow();
    if (row >= 0 && row < list_->topLevelItemCount()) {
        list_->setCurrentItem(list_->topLevelItem(row));
        list_->scrollToItem(list_->topLevelItem(row));
    }
    ShowTitleAndPrecision();
}

void CMeasResultsDlg::ShowTitleAndPrecision()
{
    title_->setText(platform::toQString(results_.title()));
    precision_->setText(QString::number(results_.precision()));
}

// Runs when the box loses focus or Enter is pressed. An entry that does not parse or is out of
// range is replaced by the precision in use before the message appears, so the box never keeps a
// rejected text.
void CMeasResultsDlg::OnPrecisionEdited()
{
    const std::optional<int> precision =
        korvalen::ParseIntegerInRange(platform::fromQString(precision_->text()), kPrecisionRange);
    if (!precision) {
        precision_->setText(QString::number(results_.precision()));
        platform::messages().show(korvalen::IntegerRangeMessage(kPrecisionRange), "", platform::mb::IconWarning);
        return;
    }
    if (!results_.SetPrecision(*precision))
        return;
    doc_.app().resultsPrecision = *precision;
    // The test is still the same here, so true could keep the rows formatted with the old
    // precision.
    FillList(false);
}

// `MeasureAt` answers null for a row without a measure, and the click then does nothing. The list
// is filled only after the tree has moved, because `FillList` reads the selection from the tree.
void CMeasResultsDlg::OnRowClicked(int row)
{
    const CMeasure* measure = results_.MeasureAt(row);
    if (measure == nullptr || !rules_)
        return;
    const int node = rules_->tree().NodeOfMeasure(measure);
    if (node >= 0 && tree_->SelectNode(node))
        FillList(true);
}

// Acts on the selected node, whatever its level. The drawing becomes dirty only if `SetNominal`
// reports more than zero, and the refill is forced because the limits belong to the test already
// shown.
void CMeasResultsDlg::OnSetLimits()
{
    if (!rules_)
        return;
    const int node = tree_->SelectedNode();
    if (rules_->SetNominal(node) > 0)
        doc_.drawing.SetDirty();
    FillList(false);
    tree_->SelectNode(node);
}

// Shared by saving and restoring. No result means either that the selection names no test, which
// beeps, or that the user cancelled; both callers simply return. The owner and the default path
// are worked out before `chosen` is moved into the answer.
std::optional<CMeasResultsDlg::LimitsFileChoice> CMeasResultsDlg::ChooseLimitsFile(bool open)
{
    std::optional<ResultsTest> chosen = FindResultsTest(doc_, TreeSelection());
    if (!chosen) {
        platform::messages().beep(platform::mb::IconWarning);
        return std::nullopt;
    }
    LimitsOwner owner = ResultsLimitsOwner(doc_, *chosen);
    std::optional<std::string> path = chooseLimitsFile(open, DefaultLimitsPath(owner));
    if (!path)
        return std::nullopt;
    return LimitsFileChoice{std::move(*chosen), std::move(owner), std::move(*path)};
}

void CMeasResultsDlg::OnSaveLimits()
{
    const std::optional<LimitsFileChoice> choice = ChooseLimitsFile(false);
    if (!choice)
        return;
    std::string message;
    if (!SaveLimitsFile(choice->path, BuildLimitsText(choice->owner, *choice->chosen.test, choice->chosen.vectorNames),
                        message))
        platform::messages().show(message, "", platform::mb::IconError);
}

// The drawing is marked dirty and the list refilled only for the Restored outcome. Declining ends
// silently, and an unreadable file ends with a message, both before those steps. A restore can
// still carry a message of its own, shown as a warning.
void CMeasResultsDlg::OnRestoreLimits()
{
    const std::optional<LimitsFileChoice> choice = ChooseLimitsFile(true);
    if (!choice)
        return;
    const std::string& path = choice->path;
    // Anything but Yes counts as a refusal.
    const auto confirm = [](const std::string& firstLine) {
        return platform::messages().show(OtherLimitsQuestion(firstLine), kRestoringLimitsCaption,
                                         platform::mb::IconQuestion | platform::mb::YesNo) == platform::id::Yes;
    };
    const RestoreLimitsResult restored =
        RestoreLimitsFile(platform::nativePathForEitherForm(path), LimitsFirstLine(choice->owner), *choice->chosen.test,
                          choice->chosen.vectorNames, confirm);
    switch (restored.outcome) {
    case RestoreLimitsResult::Outcome::Declined: return;
    case RestoreLimitsResult::Outcome::CannotRead:
        platform::messages().show("The file " + path + " could not be read.", kRestoreLimitsCaption,
                                  platform::mb::IconError);
        return;
    case RestoreLimitsResult::Outcome::Restored: break;
    }
    doc_.drawing.SetDirty();
    const std::string message = RestoreLimitsMessage(restored);
    if (!message.empty())
        platform::messages().show(message, kRestoreLimitsCaption, platform::mb::IconWarning);
    FillList(false);
}

// Renders the rows around the current scroll position, using the widths the user has given the
// columns. Returns data the caller owns, or null if either format comes out empty, so a picture is
// offered in both formats or not at all.
QMimeData* CMeasResultsDlg::PictureData()
{
    // The point is in viewport coordinates, so this is the topmost visible row, not row 0. An
    // empty list gives null, and 0 is used instead.
    QTreeWidgetItem* top = list_->itemAt(0, 0);
    const int topRow = top != nullptr ? list_->indexOfTopLevelItem(top) : 0;
    const ResultsPictureSpan span = ResultsPictureRows(list_->topLevelItemCount(), topRow);
    std::array<int, kResultsPictureColumns> pixels{};
    for (int column = 0; column < kResultsPictureColumns; ++column)
        pixels[static_cast<std::size_t>(column)] = list_->columnWidth(column);
    const ResultsPicture picture = results_.Picture(span, pixels);
    const QSize size = ResultsPicturePixels(picture);
    const auto paint = [&picture](platform::DeviceContext& dc, QSize device) {
        PaintResultsPicture(dc, picture, device);
    };
    const QByteArray svg = platform::PictureSvg(paint, size, platform::toQString(picture.title));
    const QByteArray png = platform::PicturePng(paint, size);
    if (svg.isEmpty() || png.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), svg);
    data->setData(QStringLiteral("image/png"), png);
    // Scrolling waits until both pictures exist, so a failed copy leaves the view where it was.
    if (span.scrollTo >= 0 && span.scrollTo < list_->topLevelItemCount())
        list_->scrollToItem(list_->topLevelItem(span.scrollTo));
    return data;
}

void CMeasResultsDlg::OnCopyToClipboard()
{
    QMimeData* data = PictureData();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (data == nullptr || clipboard == nullptr) {
        // Ownership has not passed on yet, so the data must be freed here; if it is null, the
        // delete does nothing.
        delete data;
        platform::messages().show(kCopyFailedText, kCopyFailedCaption, platform::mb::IconError);
        return;
    }
    clipboard->setMimeData(data); // the clipboard takes it
}

// The report covers every test in the tree at the current precision, independent of the selection.
void CMeasResultsDlg::OnSaveReport()
{
    const std::string drawingPath = doc_.drawing.GetProjPathName();
    const ReportSaveResult saved =
        SaveMeasureReport(drawingPath, BuildResultsReport(doc_, TreeReportTests(), results_.precision()));
    switch (saved.outcome) {
    case ReportSaveOutcome::NoDrawingPath: return;
    case ReportSaveOutcome::WriteFailed:
        platform::messages().show(saved.message, kSaveReportCaption, platform::mb::IconError);
        return;
    case ReportSaveOutcome::NothingToSave:
        platform::messages().show(kNoReportMessage, kSaveReportCaption, platform::mb::IconWarning);
        break;
    case ReportSaveOutcome::Saved: break;
    }
    // The editor is started only after a Yes, and its failure message can appear only then.
    if (platform::messages().show(ReportSavedQuestion(saved.path), "", platform::mb::YesNo) == platform::id::Yes &&
        !openInTextEditor(saved.path))
        platform::messages().show("The text editor could not be started.", kSaveReportCaption, platform::mb::IconError);
}

// Closing by OK or by the window's close button both end here. The `rules_` test makes the
// clean-up run once even if `done` is called again before the deferred deletion.
void CMeasResultsDlg::done(int result)
{
    if (rules_) {
        // The other trees are rebuilt when they show again; the slot is free
        // at once for the next window.
        doc_.pageRefresh.measurements = 1;
        // Only OK marks the drawing dirty here; other ways of closing leave its state as the
        // earlier actions set it.
        if (result == QDialog::Accepted)
            doc_.drawing.SetDirty();
        // The callback goes first, because emptying the tree may change the selection and would
        // fill the list from a tree being cleared. The widget is emptied while `rules_` still
        // exists, as `Apply` reads its tree.
        tree_->onSelectionChanged = nullptr;
        tree_->Apply(rules_->tree(), rules_->tree().Clear());
        rules_.reset();
        if (closed)
            closed(this);
    }
    // Comes last: `closed` has already run with a live window, and that callback must not delete
    // it, since the base class still has to hide it and arrange its deletion.
    QDialog::done(result);
}

} // namespace browser
