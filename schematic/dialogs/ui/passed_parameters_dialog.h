#pragma once
// CPassedParamsDlg: "Find Passed Params". Lists the subcircuit instances
// of the drawing's parameter file (passed_parameters.h) and the parameters
// passed to the chosen one; choosing one selects its part on the drawing,
// "Copy to Clipboard" copies the entry with its parameters.

#include "schematic/dialogs/passed_parameters.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace schematic {

class CPassedParamsDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kPartList = 1612, kParameterList = 1727, kCopy = 1651;

    // path: the ".PAR" file; firstLine: what its first line must say.
    // selectPart: shows and selects the part an entry names.
    CPassedParamsDlg(const std::string& path, const std::string& firstLine,
                     std::function<void(const std::string& part)> selectPart, QWidget* parent = nullptr);
    // A file of another drawing or configuration: the message, and the
    // window does not open (Cancel).
    int DoModal();

    const std::vector<std::string>& Entries() const { return m_entries; }
    int ShownRow() const { return m_shownRow; }
    void OnPartSelected(int row);
    void OnCopy();

private:
    PassedParamsFile m_file;
    bool m_fileRead = false;
    std::vector<std::string> m_entries;
    int m_shownRow = -1;
    std::function<void(const std::string&)> m_selectPart;
    QListWidget* m_parts;
    QListWidget* m_parameters;
};

} // namespace schematic
