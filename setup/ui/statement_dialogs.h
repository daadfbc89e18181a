// The dialog windows of the twelve statements of a configuration, each over
// its statement object, and the More Simulation Options sheet.
#pragma once

#include "setup/configuration.h"
#include "setup/ui/dialog_support.h"

#include <memory>

class QTabWidget;

namespace setup {

class ACStatementDialog : public StatementDialog {
public:
    explicit ACStatementDialog(CACStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CACStatementDlg& st_;
};

class DCStatementDialog : public StatementDialog {
public:
    explicit DCStatementDialog(CDCStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CDCStatementDlg& st_;
};

class TranStatementDialog : public StatementDialog {
public:
    explicit TranStatementDialog(CTranStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CTranStatementDlg& st_;
};

class OPStatementDialog : public StatementDialog {
public:
    explicit OPStatementDialog(COPStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    COPStatementDlg& st_;
};

class TempStatementDialog : public StatementDialog {
public:
    explicit TempStatementDialog(CTempStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CTempStatementDlg& st_;
};

class SensStatementDialog : public StatementDialog {
public:
    explicit SensStatementDialog(CSensStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CSensStatementDlg& st_;
};

class NoiseStatementDialog : public StatementDialog {
public:
    explicit NoiseStatementDialog(CNoiseStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CNoiseStatementDlg& st_;
};

class TFStatementDialog : public StatementDialog {
public:
    explicit TFStatementDialog(CTFStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CTFStatementDlg& st_;
};

class FourStatementDialog : public StatementDialog {
public:
    explicit FourStatementDialog(CFourStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CFourStatementDlg& st_;
};

class DistoStatementDialog : public StatementDialog {
public:
    explicit DistoStatementDialog(CDistoStatementDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    CDistoStatementDlg& st_;
};

class SaveDataDialog : public StatementDialog {
public:
    explicit SaveDataDialog(CSaveDataDlg& statement, QWidget* parent = nullptr);

protected:
    void DoDataExchange(platform::DataExchange& dx) override;
    void AfterInit() override;

private:
    CSaveDataDlg& st_;
};

class OptionsStatementDialog : public StatementDialog {
public:
    explicit OptionsStatementDialog(COptionsStatementDlg& statement, QWidget* parent = nullptr);
    // "More...": the More Simulation Options sheet, modally.
    void OnMore();

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    COptionsStatementDlg& st_;
};

// The More Simulation Options sheet: one tab per page. A page takes its
// controls' values when it is left or at OK and refuses to be left while a
// checked option with a value field has an empty value.
class MoreOptionsDialog : public IdDialog {
public:
    explicit MoreOptionsDialog(CMoreOptionsSheet& sheet, QWidget* parent = nullptr);

    // Fills the pages' controls; RunModal does it itself.
    void InitDialog();
    int RunModal();
    void OnOK();
    void reject() override;

    QTabWidget* Tabs() const noexcept { return tabs_; }
    // The control of an option on a page (the same id stands for different
    // options on different pages).
    QWidget* PageControl(std::size_t page, int id) const;

private:
    // Takes the page's controls into the page; false (after the message)
    // when a checked option lacks its value.
    bool LeavePage(std::size_t page);
    void FillPage(std::size_t page);

    CMoreOptionsSheet& sheet_;
    QTabWidget* tabs_ = nullptr;
    std::vector<std::map<int, QWidget*>> pageControls_;
    int current_ = 0;
    bool switching_ = false;
};

// A new dialog window over the statement of a kind in a configuration.
std::unique_ptr<StatementDialog> MakeStatementDialog(CConfiguration& config, StatementKind kind,
                                                     QWidget* parent = nullptr);

} // namespace setup
