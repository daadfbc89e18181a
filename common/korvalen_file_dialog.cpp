/*
 * Lets the user pick one file to open or save in a Qt file dialog that can also offer a list of
 * recent folders. CKorvalenFileDlg holds the settings and the results; DoModal builds a
 * RecentFolderFileDialog from them, runs it and copies the chosen path and filter back. The dialog
 * borrows the owner and its folder list, so it lives only inside that call. The folder list
 * appears only if SetRecentFolderSection was called before DoModal.
 */
#include "common/korvalen_file_dialog.h"

#include "common/dialogs/message_box.h"
#include "common/file_name_limits.h"
#include "platform/message_service.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace common {

namespace {

QString qt(const std::string& s)
{
    return QString::fromStdString(s);
}

// The file dialog with the recent-folder list below its own controls and
// the length limits checked before it closes.
class RecentFolderFileDialog : public QFileDialog {
public:
    RecentFolderFileDialog(QWidget* parent, RecentFolderList* recent, const CKorvalenFileDlg& owner)
        : QFileDialog(parent), recent_(recent), owner_(owner)
    {
        // The list is added to the widget layout of Qt's own dialog, which a native one does not
        // offer, so this option must be set before add_recent_list looks for the layout.
        setOption(QFileDialog::DontUseNativeDialog);
        if (recent_)
            add_recent_list();
    }
    // Counts the folders loaded when the dialog was built; removing some while it is open does not
    // lower it.
    std::size_t listed() const { return listed_; }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && (owner_.name_length_limit > 0 || owner_.path_length_limit > 0)) {
            const QFileInfo file(chosen.front());
            // Lengths are counted in UTF-8 bytes, not characters. The path part is what remains
            // and includes its last '/': "/w/amp.cir" gives 7 for the name and 3 for the path.
            const int name_length = static_cast<int>(file.fileName().toUtf8().size());
            const int path_length = static_cast<int>(chosen.front().toUtf8().size()) - name_length;
            const std::string refusal =
                FileNameLimitMessage(name_length, path_length, owner_.name_length_limit, owner_.path_length_limit);
            if (!refusal.empty()) {
                platform::messages().show(refusal, "Error", platform::mb::IconError);
                // Returning without the base class's accept() keeps the dialog open for another
                // choice.
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    void add_recent_list()
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        // Without a grid there is no list and listed_ stays 0, so DoModal will not remember the
        // chosen folder either.
        if (!grid)
            return;
        combo_ = new QComboBox(this);
        combo_->setObjectName("recentFolders");
        auto* label = new QLabel("&Recent:", this);
        label->setBuddy(combo_);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(combo_, row, 1, 1, grid->columnCount() - 1);
        std::vector<RecentFolder> folders = recent_->Load();
        std::sort(folders.begin(), folders.end(),
                  [](const RecentFolder& a, const RecentFolder& b) { return a.path < b.path; });
        for (const RecentFolder& f : folders)
            combo_->addItem(qt(f.path));
        listed_ = folders.size();
        combo_->setEnabled(!folders.empty());
        const std::string first = recent_->FolderToSelect(folders, owner_.folder_to_select);
        combo_->setCurrentIndex(first.empty() ? -1 : combo_->findText(qt(first)));
        if (!first.empty())
            go_to(first);
        // activated is sent for the user's choices only, so the setCurrentIndex calls in this
        // class do not lead back into go_to.
        connect(combo_, &QComboBox::activated, this, [this] { go_to(combo_->currentText().toStdString()); });
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
            // Keeps the list in step as the user browses. The match ignores case, and a folder
            // that is not listed leaves the selection as it is.
            const int at = combo_->findText(qt(RecentFolderName(folder.toStdString())), Qt::MatchFixedString);
            if (at >= 0 && at != combo_->currentIndex())
                combo_->setCurrentIndex(at);
        });
    }

    // Shows the folder; one that is gone is looked for again or taken off
    // the list, as the user says. Escape leaves the list alone and the
    // dialog where it is; a list emptied here is greyed with no selection.
    void go_to(std::string folder)
    {
        while (!folder.empty()) {
            if (QDir(qt(folder)).exists()) {
                setDirectory(qt(folder));
                return;
            }
            const int answer = korvalen::CustomMessageBox(MissingFolderMessage(folder).c_str(), "Try Again",
                                                          "Remove Path", nullptr, platform::mb::IconWarning, nullptr);
            // TryAgain tests the same folder once more. The break after a removal leaves only the
            // switch, so the loop goes on with the next selected folder and ends when remove
            // returns an empty string.
            switch (MissingFolderActionOf(answer)) {
            case MissingFolderAction::TryAgain: continue;
            case MissingFolderAction::Keep: return;
            case MissingFolderAction::Remove: folder = remove(folder); break;
            }
        }
    }

    // Takes a folder off the list and the profile; the folder now selected
    // (the first one), or empty when none is left.
    std::string remove(const std::string& folder)
    {
        recent_->Remove(folder);
        combo_->removeItem(combo_->findText(qt(folder), Qt::MatchFixedString));
        combo_->setEnabled(combo_->count() > 0);
        // removeItem may leave a neighbour selected, so the first entry is chosen explicitly; it
        // is the one go_to tests next.
        combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
        return combo_->count() > 0 ? combo_->currentText().toStdString() : std::string();
    }

    // Owned by the CKorvalenFileDlg; null when no section was set.
    RecentFolderList* recent_;
    const CKorvalenFileDlg& owner_;
    QComboBox* combo_ = nullptr;
    std::size_t listed_ = 0;
};

} // namespace

CKorvalenFileDlg::CKorvalenFileDlg(bool open, std::string default_extension, std::string file_name, std::string filter,
                                   QWidget* parent, std::string profile)
    : open_(open), default_extension_(std::move(default_extension)), file_name_(std::move(file_name)),
      filter_(std::move(filter)), parent_(parent), profile_(std::move(profile))
{
}

bool CKorvalenFileDlg::SetRecentFolderSection(const std::string& section, const std::string& initial_folder,
                                              bool select_initial, int maximum_count)
{
    // A second call replaces the earlier list. The profile is the one given to the constructor.
    recent_ = std::make_unique<RecentFolderList>(profile_, section);
    return recent_->SetRecentFolderSection(initial_folder, select_initial, maximum_count);
}

int CKorvalenFileDlg::DoModal()
{
    // folder_to_select is read during this construction and the length limits on each accept, so
    // the caller has to set them before DoModal.
    RecentFolderFileDialog dialog(parent_, recent_.get(), *this);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's option is the negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirm_overwrite);
    if (!title_.empty())
        dialog.setWindowTitle(qt(title_));
    QStringList names;
    for (const std::string& n : NameFiltersOf(filter_))
        names << qt(n);
    if (!names.isEmpty())
        dialog.setNameFilters(names);
    std::string extension = default_extension_;
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    dialog.setDefaultSuffix(qt(extension));
    if (!file_name_.empty())
        dialog.selectFile(qt(file_name_));
    // A cancelled dialog leaves the path and filter index of an earlier run unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    path_ = dialog.selectedFiles().front().toStdString();
    // The index counts from 1: the second filter gives 2, and a filter not found in the names
    // gives 0, because indexOf returns -1.
    filter_index_ = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
    if (recent_ && dialog.listed() > 0)
        recent_->RememberFolder(path_);
    return IDOK;
}

} // namespace common
