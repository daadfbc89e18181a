// Catalux's main window: the compile choice, Compile, Stop, Edit Library
// (greyed until the library editor is built), Exit, the run state, the
// progress bar and the status list, over BuilderWindowRules.
#pragma once

#include "dbbuilder/builder_window_rules.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace dbbuilder {

class CataluxWindow : public QDialog {
public:
    // An automatic window compiles once it is shown and closes afterwards
    // unless Stop was pressed.
    CataluxWindow(BuildFolders folders, bool automatic, bool lookupSymbols, QWidget* parent = nullptr);

    const BuilderWindowRules& rules() const noexcept { return rules_; }
    QStringList StatusLines() const;
    QString StateText() const;

    // The buttons, for the tests.
    QPushButton* compileButton() const noexcept { return compile_; }
    QPushButton* stopButton() const noexcept { return stop_; }
    QRadioButton* choiceButton(CompileChoice choice) const;

    void Compile();

    // Asks for the library to edit, starting in a folder (native); empty
    // when cancelled. The default is the desktop's open-file dialog.
    using ChooseLibrary = std::function<std::string(const std::string& startFolder)>;
    void SetChooseLibrary(ChooseLibrary choose) { chooseLibrary_ = std::move(choose); }
    QPushButton* editLibraryButton() const noexcept { return editLibrary_; }
    // Edit Library: the library chosen (first in the user's library folder),
    // then its Edit Library window; a library of the install is refused.
    void EditLibrary();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyControls();

    BuilderWindowRules rules_;
    std::string programFolder_; // native
    std::string libraryFolder_; // where the next choice starts; empty: the user's library folder
    ChooseLibrary chooseLibrary_;
    BuildProgress progress_;
    bool automaticStarted_ = false;
    bool automatic_;
    QButtonGroup* choices_ = nullptr;
    QPushButton* compile_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* editLibrary_ = nullptr;
    QPushButton* exit_ = nullptr;
    QLabel* state_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QListWidget* status_ = nullptr;
};

} // namespace dbbuilder
