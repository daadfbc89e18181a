// The "File Stream" dialog: picks or names a stream of a compound file (a
// symbol of a library). The checks it makes live in StreamNameRules
// (stream_name_rules.h), which works without a display.
#pragma once

#include "symbols/qe_ole_storage.h"
#include "symbols/stream_name_rules.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;

class CStreamNameDlg : public QDialog {
public:
    // storage: the wrapper whose root elements are listed (may be null: an
    // empty list, and every name counts as missing).
    CStreamNameDlg(const CQeOleStorage* storage, int mode, QWidget* parent = nullptr);

    const CQeOleStorage* m_pStorage;
    int m_nMode;
    std::string m_strCaption; // empty keeps "File Stream"
    std::string m_strLibrary; // shown beside "Library:" (empty leaves the label alone)
    std::string m_strName;    // the entered name

    // Shows the dialog; QDialog::Accepted with m_strName set, or Rejected.
    int DoModal();

    // For the dialog's own use and for tests: the list as filled on opening.
    QStringList ListedNames() const;
    QLineEdit* NameField() const { return m_pName; }
    // Runs the OK button's checks on the current text.
    void OnOK();
    // Sets caption, library label and list, as on opening.
    void InitDialog();

private:
    QLineEdit* m_pName = nullptr;
    QListWidget* m_pList = nullptr;
    QLabel* m_pLibrary = nullptr;
};

// The stream-name question of CQeOleStorage asked with this dialog over the
// active window; programs with windows install it as the storage's prompt
// (CQeOleStorage::SetStreamNamePrompt on each storage).
std::optional<std::string> AskStreamNameInDialog(const CQeOleStorage::StreamNameRequest& request);
