// The "File Stream" dialog: picks or names a stream of a compound file (a
// symbol of a library). The checks it makes live in StreamNameRules, which
// works without a display.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class CQeOleStorage;

// What the dialog checks, with the messages it gives.
class StreamNameRules {
public:
    // The dialog's modes: in save mode an existing name is overwritten after a
    // question, in open mode the name must exist.
    enum { ModeSave = 0, ModeOpen = 1 };
    static constexpr std::size_t kMaxName = 32;

    // Data exchange of the name field: at most 32 characters, no blanks.
    // Gives the message and returns false when the text cannot be taken.
    static bool Exchange(const std::string& text);
    // The OK button: true when the dialog may end with this name. exists
    // tells whether the storage holds an element of a name.
    static bool Accept(const std::string& name, int mode, const std::function<bool(const std::string&)>& exists);
};

class CStreamNameDlg : public QDialog {
public:
    // storage: the wrapper whose root elements are listed (may be null: an
    // empty list, and every name counts as missing).
    CStreamNameDlg(const CQeOleStorage* storage, int mode, QWidget* parent = nullptr);

    const CQeOleStorage* m_pStorage;
    int m_nMode;
    std::string m_strCaption;  // empty keeps "File Stream"
    std::string m_strLibrary;  // shown beside "Library:" (empty leaves the label alone)
    std::string m_strName;     // the entered name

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
