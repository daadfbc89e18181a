// "File Streams" (CLibraryStreamsDlg): the symbols of a library, deleted or
// renamed; and "Rename File Stream" (CRenameStreamDlg), which the Rename
// button opens. Both are windows over the rules of library_streams.h.
#pragma once

#include "schematic/dialogs/library_streams.h"

#include <QDialog>

#include <string>

class CQeOleStorage;
class QLabel;
class QLineEdit;
class QListWidget;

namespace schematic {

class CLibraryStreamsDlg : public QDialog {
public:
    static constexpr int kList = 1106;
    static constexpr int kLibrary = 1112;
    static constexpr int kDelete = 1110;
    static constexpr int kRename = 1109;

    CLibraryStreamsDlg(CQeOleStorage& storage, QWidget* parent = nullptr);
    // Empty texts keep the dialog's own.
    void SetCaption(const std::string& caption);
    void SetLibraryPath(const std::string& path);
    // 1 for OK, 2 for Cancel.
    int DoModal();
    void reject() override;

private:
    void Refill();
    std::string Selected() const;
    void OnDelete();
    void OnRename();

    CQeOleStorage& m_storage;
    LibraryStreamsList m_streams;
    std::string m_library;
    QListWidget* m_list = nullptr;
    QLabel* m_libraryLabel = nullptr;
};

class CRenameStreamDlg : public QDialog {
public:
    static constexpr int kFrom = 1110;
    static constexpr int kTo = 1111;
    static constexpr int kLibrary = 1112;

    CRenameStreamDlg(CQeOleStorage& storage, const std::string& oldName, QWidget* parent = nullptr);
    void SetCaption(const std::string& caption);
    void SetLibraryPath(const std::string& path);
    void accept() override;

private:
    CQeOleStorage& m_storage;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLabel* m_libraryLabel = nullptr;
};

} // namespace schematic
