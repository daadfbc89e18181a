// The Select Mnemonic Table dialog: a sorted drop-down list of table names,
// the first selected; OK takes the selected name.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;

namespace digital {

class CMnemonicSelectDlg : public QDialog {
    Q_OBJECT
public:
    CMnemonicSelectDlg(const std::vector<std::string>& names, QWidget* parent = nullptr);
    // The name OK took (empty before OK).
    const std::string& Chosen() const { return chosen_; }
    void accept() override;

    // Runs the dialog over parent: the chosen name, none on Cancel.
    static std::optional<std::string> Pick(const std::vector<std::string>& names, QWidget* parent);

signals:
    void HelpRequested();

private:
    QComboBox* list_;
    std::string chosen_;
};

} // namespace digital
