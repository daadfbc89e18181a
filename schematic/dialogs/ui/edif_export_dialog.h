#pragma once
// CEdifExportDlg: "Create EDIF File", the author, comments and path of an
// EDIF schematic export. "Path Name:" picks the path with a save dialog;
// OK refuses an empty path with a beep and asks before replacing a file.

#include "schematic/exports/edif_schematic.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace schematic {

class CEdifExportDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kAuthorField = 1636, kPathField = 1336, kCommentsField = 1642, kPathButton = 1640,
                         kHelpButton = 57670;

    CEdifExportDlg(const std::string& defaultPath, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;

    std::string Author() const;
    std::string Comments() const;
    std::string PathName() const;

    // "Path Name:" asks for the file through this, starting from the path
    // in the field (unset: the suite's save dialog); none when cancelled.
    std::function<std::optional<std::string>(const std::string& current)> choosePath;
    // "Help"; greyed while unset.
    std::function<void()> onHelp;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnPathName();

    QLineEdit* m_author;
    QPlainTextEdit* m_comments;
    QLineEdit* m_path;
    QPushButton* m_help = nullptr;
};

// What the export is to write, after OK.
struct EdifExportAnswer {
    std::string path;
    EdifHeader header;
};

// Runs the window modally for a drawing's default path; none on Cancel.
std::optional<EdifExportAnswer> RunEdifExportDialog(const std::string& defaultPath, const std::string& programVersion,
                                                    QWidget* parent, std::function<void()> onHelp = {});

} // namespace schematic
