// "Update Parts Database": the confirmation before the editor starts the
// model database builder, and the command that asks it.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

namespace schematic {

class CPartDatabaseUpdate;

class CUpdatePartsDatabaseDlg : public QDialog {
public:
    explicit CUpdatePartsDatabaseDlg(QWidget* parent);
    // Called by the Help button.
    std::function<void()> onHelp;
};

// Commands 33069 and 33070: asks, and on OK starts the builder from the
// program folder.
void OnUpdatePartDatabase(QWidget* parent, CPartDatabaseUpdate& update, const std::string& programFolder);

} // namespace schematic
