// The modeless Monte Carlo and Sweep dialogs over CMonteCarloModel and
// CSweepModel. The main frame makes each once, with the Add Waveform
// dialog as parent, and calls Refresh at each of its Monte Carlo commands.
#pragma once

#include "viewer/dialogs/monte_carlo_model.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace graphdoc {
class ViewerProgram;
}
namespace platform {
class CImportFilterDriver;
}

namespace korvalen {
class CSortedComboBox;
class CSortedListBox;
} // namespace korvalen

namespace viewerdlg {

class CAddTraceModel;
using korvalen::CSortedComboBox;
using korvalen::CSortedListBox;

// The data source of the dialogs over the Add Waveform dialog's model and
// its current import filter (driver: null while no filter is loaded).
class AddTraceMonteSource : public MonteCarloSource {
public:
    AddTraceMonteSource(CAddTraceModel& add_trace, std::function<platform::CImportFilterDriver*()> driver)
        : add_trace_(add_trace), driver_(std::move(driver))
    {
    }
    std::int32_t PlotVectors(const std::string& plot, std::string& list) override;
    std::string UsableModifiers(const std::string& plot) override;
    std::vector<std::string> SourcePlots() const override;
    void SelectSourcePlot(const std::string& plot, const std::string& button_text) override;
    void SetRescaleMode(int mode) override;

private:
    CAddTraceModel& add_trace_;
    std::function<platform::CImportFilterDriver*()> driver_;
};

class CMonteCarloDlg : public QDialog {
public:
    // The dialog owns its model; parent: the Add Waveform dialog.
    CMonteCarloDlg(std::unique_ptr<CMonteCarloModel> model, QWidget* parent = nullptr);
    ~CMonteCarloDlg() override;

    // Brings the lists up to date with the source and shows the dialog.
    virtual void Refresh();
    CMonteCarloModel& Model() { return *model_; }

    CSortedListBox* DataList() const { return data_; }
    QTreeWidget* VectorTree() const { return tree_; }
    QListWidget* FunctionsList() const { return functions_; }
    QComboBox* XAxisList() const { return x_axis_; }
    QComboBox* YModifierList() const { return y_modifier_; }
    QPushButton* PlotAllButton() const { return plot_all_; }
    QPushButton* AddFunctionButton() const { return add_function_; }

protected:
    // Pushes the edits and choices into the model.
    void ReadControls();
    // Shows the model's lists and states.
    virtual void ShowModel();
    void ShowDataList();

    std::unique_ptr<CMonteCarloModel> model_;
    CSortedListBox* data_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QListWidget* functions_ = nullptr;
    QComboBox* x_axis_ = nullptr;
    QComboBox* x_modifier_ = nullptr;
    QComboBox* y_modifier_ = nullptr;
    QLineEdit* cursor_function_ = nullptr;
    QLineEdit* user_script_ = nullptr;
    QLineEdit* plot_name_ = nullptr;
    QPushButton* add_function_ = nullptr;
    QPushButton* plot_all_ = nullptr;
    QWidget* monte_only_ = nullptr;

private:
    void ShowTree();
    void AddTreeItems(QTreeWidgetItem* parent, const std::vector<int>& items);
    bool filling_ = false;
};

class CSweepResultsDlg : public CMonteCarloDlg {
public:
    CSweepResultsDlg(std::unique_ptr<CSweepModel> model, QWidget* parent = nullptr);
    void Refresh() override;
    CSweepModel& Sweep() { return static_cast<CSweepModel&>(*model_); }
    QPushButton* AddButton() const { return add_; }
    QComboBox* SweepXList() const { return sweep_x_; }

protected:
    void ShowModel() override;

private:
    QPushButton* add_ = nullptr;
    QPushButton* sweep_function_ = nullptr;
    QComboBox* sweep_x_ = nullptr;
};

} // namespace viewerdlg
