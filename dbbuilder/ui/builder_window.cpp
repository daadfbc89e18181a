/*
 * Shows the build dialog and turns clicks into calls on the rules object, which decides what may
 * run and which controls are enabled. A compile runs in the window's own thread: the report adds
 * lines to the status list, while the progress meter moves the bar and serves pending events, so
 * clicks get through during a run. For that reason the slots that start work return at once while
 * a run is on. Each state the rules report sets the controls anew.
 */
#include "dbbuilder/ui/builder_window.h"

#include "dbbuilder/ui/edit_library_dialog.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace dbbuilder {

namespace {

// Indexed by button id, so the order must match the captions in the constructor.
constexpr CompileChoice kChoices[] = {CompileChoice::Index, CompileChoice::Database, CompileChoice::Both};

} // namespace

CataluxWindow::CataluxWindow(BuildFolders folders, bool automatic, bool lookupSymbols, QWidget* parent)
    : QDialog(parent), rules_(folders, automatic, lookupSymbols),
      programFolder_(platform::nativePathFor(folders.program)), automatic_(automatic)
{
    chooseLibrary_ = [this](const std::string& start) {
        return QFileDialog::getOpenFileName(this, "Edit Library", QString::fromStdString(start),
                                            "Library files (*.lib);;All Files (*)")
            .toStdString();
    };
    setWindowTitle("Catalux");
    setSizeGripEnabled(true);
    auto* options = new QGroupBox("Compile Options", this);
    auto* optionRows = new QVBoxLayout(options);
    choices_ = new QButtonGroup(this);
    const char* const captions[] = {"Create &Index", "Create &Database", "&Both"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(captions[i], options);
        choices_->addButton(button, i);
        optionRows->addWidget(button);
    }
    // setChecked sends no idClicked, so this does not reach the rules; their own starting choice
    // has to be Both as well.
    choices_->button(2)->setChecked(true);
    connect(choices_, &QButtonGroup::idClicked, this, [this](int id) { rules_.Choose(kChoices[id]); });

    compile_ = new QPushButton("&Compile", this);
    stop_ = new QPushButton("S&top", this);
    editLibrary_ = new QPushButton("&Edit Library", this);
    exit_ = new QPushButton("E&xit", this);
    connect(compile_, &QPushButton::clicked, this, &CataluxWindow::Compile);
    connect(stop_, &QPushButton::clicked, this, [this] { rules_.Stop(progress_); });
    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
    connect(editLibrary_, &QPushButton::clicked, this, &CataluxWindow::EditLibrary);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {compile_, stop_, editLibrary_, exit_})
        buttons->addWidget(b);
    buttons->addStretch();

    state_ = new QLabel("Idle", this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    status_ = new QListWidget(this);
    // Serving events here is what lets a click on Stop arrive while Compile is still on the stack;
    // the limit of 1 ms keeps a busy queue from holding up the build.
    progress_ = BuildProgress([this](int percent) { bar_->setValue(percent); },
                              [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 1); });

    auto* top = new QHBoxLayout;
    top->addWidget(options);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(state_);
    layout->addWidget(bar_);
    layout->addWidget(new QLabel("Compile Status", this));
    layout->addWidget(status_, 1);
    ApplyControls();
}

// The cast holds because the constructor puts nothing but radio buttons in the group. A choice
// outside kChoices gives null.
QRadioButton* CataluxWindow::choiceButton(CompileChoice choice) const
{
    for (int i = 0; i < 3; ++i)
        if (kChoices[i] == choice)
            return static_cast<QRadioButton*>(choices_->button(i));
    return nullptr;
}

QStringList CataluxWindow::StatusLines() const
{
    QStringList lines;
    for (int i = 0; i < status_->count(); ++i)
        lines << status_->item(i)->text();
    return lines;
}

QString CataluxWindow::StateText() const
{
    return state_->text();
}

void CataluxWindow::ApplyControls()
{
    const BuilderControls controls = rules_.Controls();
    compile_->setEnabled(controls.compile);
    stop_->setEnabled(controls.stop);
    exit_->setEnabled(controls.exit);
    editLibrary_->setEnabled(controls.editLibrary);
    for (QAbstractButton* b : choices_->buttons())
        b->setEnabled(controls.choices);
}

void CataluxWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, so the flag limits the automatic run to the first
    // time. The timer of 0 ms puts the run off until this handler has returned to the event loop.
    if (automatic_ && !automaticStarted_) {
        automaticStarted_ = true;
        QTimer::singleShot(0, this, &CataluxWindow::Compile);
    }
}

void CataluxWindow::Compile()
{
    if (rules_.running())
        return;
    if (rules_.ClearsStatus())
        status_->clear();
    BuildReport report([this](const std::string& line) {
        status_->addItem(QString::fromLatin1(line.c_str()));
        status_->scrollToBottom();
    });
    // The run's controls are set once its first state is shown.
    const CompileOutcome outcome = rules_.Compile(report, progress_, [this](const std::string& text) {
        state_->setText(QString::fromLatin1(text.c_str()));
        // Has to come before setFocus, since a disabled button cannot take the focus.
        ApplyControls();
        if (rules_.running())
            stop_->setFocus();
    });
    if (outcome.errors)
        QApplication::beep();
    ApplyControls();
    if (rules_.ClosesAfterCompile())
        accept();
}

void CataluxWindow::EditLibrary()
{
    if (rules_.running())
        return;
    // The user's own libraries: the install's are only read.
    if (libraryFolder_.empty()) {
        libraryFolder_ = platform::userLibraryFolder();
        std::error_code ec;
        // The error_code form reports a failure instead of throwing, so no filesystem error
        // escapes from the slot here.
        std::filesystem::create_directories(libraryFolder_, ec);
    }
    const std::string path = chooseLibrary_ ? chooseLibrary_(libraryFolder_) : std::string();
    if (path.empty())
        return;
    // Kept for the next call and read by the save dialog below, which so starts in the folder of
    // the library being edited.
    libraryFolder_ = std::filesystem::path(path).parent_path().string();
    LibraryEditRules editRules([this] {
        return QFileDialog::getSaveFileName(this, "Save Library", QString::fromStdString(libraryFolder_),
                                            "Library files (*.lib);;All Files (*)")
            .toStdString();
    });
    editRules.SetInstallRoot(std::filesystem::path(programFolder_).parent_path().string());
    if (!editRules.Open(path))
        return;
    // Works on editRules, which is declared first and so outlives it; exec returns once the dialog
    // is closed, so both can live on the stack.
    EditLibraryDialog dialog(editRules, this);
    dialog.exec();
}

} // namespace dbbuilder
