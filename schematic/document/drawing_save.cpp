// Saving a drawing: the part check, the choice of the file version, the
// compound file written beside the old one and renamed over it, the netlist
// file and the backup copy after a normal save, Save As and Save Copy As,
// and the question before a modified drawing closes.
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/scoped_value.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/document/save_versions.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"

#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace schematic {

// Captions and patterns alternate, separated by bars, and the double bar ends the list. The dialog
// answers with the position of a caption, so the order here must match kVersions in
// SaveVersionForFilter entry by entry; a type added in one place needs its partner at the same
// position in the other.
const char* const kDrawingSaveFilter =
    "Dravmont 8.x.11, File Type 18 (* DWG)|* DWG|Dravmont 8.x.11, File Type 17 (* DWG)|* DWG|"
    "Dravmont 8.x.11, File Type 16 (* DWG)|* DWG|Dravmont 8.x.10, File Type 15 (*.DWG)|*.DWG|"
    "Dravmont 8.x.10, File Type 14 (*.DWG)|*.DWG|Dravmont 8.x.10, File Type 13 (*.DWG)|*.DWG|"
    "Dravmont 8.x.10, File Type 12 (*.DWG)|*.DWG|Dravmont 8.x.10, File Type 11 (*.DWG)|*.DWG|"
    "Dravmont 8.x.8/9 File (*.DWG)|*.DWG|Dravmont 8.x.7 File (*.DWG)|*.DWG|Dravmont 8.x.6 File (*.DWG)|*.DWG|"
    "Dravmont 8.x.5 File (*.DWG)|*.DWG|Dravmont 8.x.3 File (*.DWG)|*.DWG|Dravmont 8.x.2 File (*.DWG)|*.DWG|"
    "Dravmont 8.x.1 File (*.DWG)|*.DWG||";

// Turns the 1-based position in kDrawingSaveFilter into a file version. Position 0 and positions
// past the table give 0, which TakeChosenVersion reads as no choice.
std::int32_t SaveVersionForFilter(int filterIndex)
{
    // One entry for each of the 15 captions. Position 1 gives 18 and position 9 (8.x.8/9) gives
    // 10, while positions 12 and 13 (8.x.5 and 8.x.3) both give 7, so a version does not lead back
    // to a single caption.
    constexpr std::int32_t kVersions[] = {18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 7, 6, 5};
    if (filterIndex < 1 || filterIndex > static_cast<int>(std::size(kVersions)))
        return 0;
    return kVersions[filterIndex - 1];
}

namespace {

// The version of the file type chosen in the dialog (0 and unknown types
// keep the version in effect).
void TakeChosenVersion(CDravApp& app, const FileNameChoice& choice)
{
    if (const std::int32_t version = SaveVersionForFilter(choice.fileType))
        app.VersionInEffect() = version;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as missing instead of
    // throwing.
    return !path.empty() && std::filesystem::is_regular_file(platform::nativePathFor(path), ec);
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    // A file that cannot be examined is not called read-only, so the save goes ahead and reports
    // its own failure.
    if (::stat(platform::nativePathFor(path).c_str(), &st) != 0)
        return false;
    // Read-only means that owner, group and others all lack the write bit: mode 0444 is, 0644 is
    // not.
    return (st.st_mode & 0222) == 0;
}

bool SamePath(const std::string& a, const std::string& b)
{
    // An empty name matches nothing, not even another empty one, so a drawing without a path never
    // counts as saved onto itself.
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // The weak form also resolves a path whose last parts do not exist yet, as the target of a
    // first save does not.
    const auto ca = std::filesystem::weakly_canonical(platform::nativePathFor(a), ec);
    const auto cb = std::filesystem::weakly_canonical(platform::nativePathFor(b), ec);
    return platform::equalNamesNoCase(ca.string(), cb.string());
}

std::string WithoutExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t sep = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: "v1.2/amp" comes back unchanged, while
    // "v1.2/amp.DWG" becomes "v1.2/amp".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return path;
    return path.substr(0, dot);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // One write may take only part of the text, so the next starts where it stopped. An empty
        // text succeeds without a call.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The framework's save: the file-name dialog when no path is given, the
// document's OnSaveDocument, and the new path taken on replace.
bool FrameworkSave(CDravDrawing& d, const std::string& path, bool replace)
{
    std::string name = path;
    if (name.empty()) {
        FileNameChoice choice;
        choice.path = d.GetPathName();
        if (!d.App().Shell().PromptFileName(d, !d.m_rememberPath, choice) || choice.path.empty())
            return false;
        // The version must be in effect before OnSaveDocument runs, because ChooseSaveVersion
        // compares it with the drawing's own.
        TakeChosenVersion(d.App(), choice);
        name = choice.path;
    }
    if (!d.OnSaveDocument(name))
        return false;
    // The drawing takes the name only once the file is written, so a failed save leaves it under
    // its old path.
    if (replace)
        d.SetPathName(name, d.m_rememberPath);
    return true;
}

} // namespace

// Checks each included item that has a part id against the browser and returns one indented line
// for each fault, joined by line breaks. An empty result means that no fault was found, and
// OnFileSave relies on that.
std::string CDravDrawing::ValidateParts()
{
    // Indexed directly by the code from ValidatePart, so the empty first entry stands for code 0
    // and must stay.
    static const char* const kReasons[] = {"",
                                           "Invalid Part ID.",
                                           "No Such Part.",
                                           "Part Unused.",
                                           "Wrong Pin Count.",
                                           "Invalid Part Array ID.",
                                           "Invalid Subckt Index",
                                           "Invalid Subckt Index"};
    std::string text;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems()) {
            if (item->m_partId < 0)
                continue;
            const std::int32_t code = m_browser.ValidatePart(item->m_partId, item->GetPinCount());
            if (code == 0)
                continue;
            std::string name = GetPartString(item->m_partId);
            // A part without a name of its own is listed under its label, cut at the first line
            // break so that the fault stays on one line.
            if (name.empty() && platform::objectCast<CDravPart>(item))
                if (CDravRelativeLabel* label = item->GetPartLabel()) {
                    name = label->GetShownText();
                    name = name.substr(0, name.find_first_of("\r\n"));
                }
            std::string line = "Part " + name + " error: ";
            // A code outside the table still gets its line, only without a reason. Code 4 for a
            // part named R1 gives "Part R1 error: Wrong Pin Count."
            if (code >= 1 && code <= 7)
                line += kReasons[code];
            if (!text.empty())
                text += "\r\n";
            text += "        " + line;
        }
    return text;
}

// Settles the path and checks the parts before anything is written, so a part fault leaves the
// file on disk untouched. Each way out after the path is settled puts the version in effect back
// to the current one, so that a type chosen in the dialog holds for this save only.
bool CDravDrawing::OnFileSave()
{
    std::string path = m_pathName;
    if (path.empty()) {
        FileNameChoice choice;
        if (!m_app.Shell().PromptFileName(*this, false, choice) || choice.path.empty())
            return false;
        TakeChosenVersion(m_app, choice);
        path = choice.path;
    }
    m_app.Shell().KillAutosaveTimer();
    const std::string errors = ValidateParts();
    if (!errors.empty()) {
        if (!FileExists(path))
            CustomMessageBox("Note: Errors have occured in the creation of this drawing.\r\nPlease contact Korvalen "
                             "Technical Support for asssitance!\r\n" +
                                 errors,
                             "Cancel", "", "", platform::mb::IconError, "Unable to Save");
        else
            CustomMessageBox("Note: Errors have occured since the last successful save.\r\nSimply replace the "
                             "instance of partslisted below with new instances into your drawing and then save the "
                             "file\r\n" +
                                 errors,
                             "Revert", "Cancel", "", platform::mb::IconError, "Unable to Save");
        m_app.VersionInEffect() = kCurrentFileVersion;
        return false;
    }
    bool ok = false;
    // For a read-only file the name is dropped, and the empty path makes FrameworkSave ask for
    // another one.
    if (FileExists(path) && IsReadOnlyFile(path)) {
        platform::messages().show(path + "\n\nThe file is read-only. You must save to a different filename.", "",
                                  platform::mb::IconWarning);
        ok = DoSave("", true);
    } else {
        ok = DoSave(path, true);
    }
    // A file in an older version may hold less than the drawing in memory, so the drawing is read
    // again from what was written. The test has to come before the version in effect is reset
    // below.
    if (ok && m_app.VersionInEffect() < kCurrentFileVersion)
        m_app.Shell().ReloadDrawing(*this, m_pathName);
    m_app.VersionInEffect() = kCurrentFileVersion;
    return ok;
}

bool CDravDrawing::OnFileSaveAs()
{
    const bool ok = DoSave("", true);
    if (ok && m_app.VersionInEffect() < kCurrentFileVersion)
        m_app.Shell().ReloadDrawing(*this, m_pathName);
    m_app.VersionInEffect() = kCurrentFileVersion;
    return ok;
}

bool CDravDrawing::OnFileSaveCopyAs()
{
    // This flag marks the save as a copy for the methods further down. OnSaveDocument then refuses
    // the drawing's own file, WriteDocumentFile gives the open file back afterwards, and
    // SaveWithBackup restores path and title. It must be true again before the next ordinary save.
    m_rememberPath = false;
    const bool ok = DoSave("", false);
    m_rememberPath = true;
    m_app.VersionInEffect() = kCurrentFileVersion;
    return ok;
}

// Writes the netlist of the current configuration next to the saved drawing, with the extension
// .CIR. False without a configuration or when writing fails; only the latter shows a message.
bool CDravDrawing::WriteNetlistFile(const std::string& savedPath)
{
    if (!m_currentConfig)
        return false;
    const std::string cir = WithoutExtension(savedPath) + ".CIR";
    const std::string native = platform::nativePathFor(cir);
    std::string text;
    {
        PartIndexScope index(*this);
        text = m_browser.GetDravmont(m_currentConfig->m_number, 0);
    }
    // An unchanged netlist keeps its file (and its time) as it is.
    std::error_code ec;
    if (std::filesystem::is_regular_file(native, ec)) {
        const auto old = platform::readWholeFile(native);
        // The sizes are compared first because std::equal reads as many characters from the text
        // as the file has bytes. The cast matters where char is signed: byte 181 would otherwise
        // be compared with -75.
        if (old.size() == text.size() && std::equal(old.begin(), old.end(), text.begin(), [](std::uint8_t a, char b) {
                return a == static_cast<std::uint8_t>(b);
            }))
            return true;
    }
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the netlist in one step. Until then the old netlist remains whole.
    const std::string temp = native + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The data is forced to disk before the rename, so that the final name does not come to point
    // at contents not yet stored.
    bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), native.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        platform::messages().show("Unable to save netlist to file: " + cir, "", platform::mb::Ok);
    }
    return ok;
}

// The entry for saves of all kinds: an empty path asks for a name, and replace tells whether the
// drawing moves to the new file. The result is that of this request, and a deferred one does not
// change it.
bool CDravDrawing::DoSave(const std::string& pathIn, bool replace)
{
    // A save asked for while another runs is kept until that one ends, and a later request
    // replaces an earlier one. A backup request is dropped instead. True here means accepted, not
    // written.
    if (m_saveInProgress) {
        if (!IsBackupPath(pathIn))
            m_deferredSave = std::make_pair(pathIn, replace);
        return true;
    }
    // A label typed in place holds text that belongs in the file.
    if (!IsBackupPath(pathIn))
        for (CDravView* view : std::vector<CDravView*>(m_views))
            view->EndLabelEdit();
    bool ok = false;
    {
        // The flag falls at the end of this block, before the deferred request runs; otherwise
        // that request would only be deferred again.
        const platform::ScopedValue<bool> inProgress(m_saveInProgress, true);
        ok = SaveWithBackup(pathIn, replace);
    }
    if (m_deferredSave) {
        const auto request = *m_deferredSave;
        // Cleared before the call, or the nested DoSave would find the same request and repeat it
        // without end.
        m_deferredSave.reset();
        DoSave(request.first, request.second);
    }
    // The timed autosave leaves the ".view" file alone: the windows have not
    // changed for it, and a question about the file would come from a timer.
    if (!IsBackupPath(pathIn) && !m_app.Shell().SaveDrawingViewState(*this))
        return false;
    return ok;
}

// Saves under the name given (the document's own when empty) and, after a
// plain save, writes the netlist and the backup copy.
bool CDravDrawing::SaveWithBackup(const std::string& pathIn, bool replace)
{
    std::string path = pathIn;
    // True when the caller gave no path and the drawing is to take the new name, as OnFileSaveAs
    // and the read-only branch of OnFileSave do. A save under a known path has it false.
    const bool plainSave = pathIn.empty() && replace;
    // A pending override path takes the place of the caller's; plainSave was settled before and
    // still follows the caller.
    if (m_useOverridePath)
        path = m_overridePath;
    const bool normal = !IsBackupPath(path);
    m_normalSave = normal ? 1 : 0;
    const bool remembered = m_rememberPath;
    const std::string oldPath = m_pathName;
    const std::string oldTitle = m_title;
    if (normal)
        m_app.Shell().KillAutosaveTimer();
    else
        m_rememberPath = false;
    const std::int32_t keepOld = m_keepOldVersion;
    const std::int32_t saveAsUsed = m_saveAsUsed;
    // An empty path leads to the dialog, where the user picks a version. Marking the save as Save
    // As keeps ChooseSaveVersion from asking for the version a second time.
    if (path.empty()) {
        m_keepOldVersion = 0;
        m_saveAsUsed = 1;
    }
    // The last argument is normal, not replace, so Save Copy As takes the new path too for a
    // moment. The path is needed below when the name came from the dialog, and the restore at the
    // end undoes it.
    bool ok = FrameworkSave(*this, path, normal);
    if (!normal)
        m_rememberPath = remembered;
    if (ok) {
        if (path.empty())
            path = m_pathName;
        // Save Copy As passes replace as false and so skips the netlist, the modified flag and the
        // backup.
        if (replace && normal) {
            if (plainSave)
                m_browser.SeparateFromMarriks();
            m_app.Shell().UpdateFrameTitle(*this);
            // The result is not used: a netlist that cannot be written shows its message, but the
            // drawing still counts as saved.
            WriteNetlistFile(path);
            SetModifiedFlag(false);
            if (plainSave) {
                m_browser.JoinMarriks();
                m_app.Shell().UpdateFrameTitle(*this);
            }
            const std::string backup = MakeBackupPath(path);
            if (!backup.empty()) {
                const bool keep = m_rememberPath;
                // With both flags down, the backup is written in the drawing's file version
                // without a question, and the drawing's path and open file stay as they are.
                m_rememberPath = false;
                m_normalSave = 0;
                // The backup's result becomes the result of the save, so false can also mean that
                // the drawing was written but its backup was not.
                ok = FrameworkSave(*this, backup, false);
                m_rememberPath = keep;
                m_app.Shell().RemoveRecentFileContaining("_AS_.DWG");
            }
        }
    } else {
        // ChooseSaveVersion may have set this before the write failed, so the value from before
        // the save returns.
        m_keepOldVersion = keepOld;
        if (pathIn.empty())
            m_saveAsUsed = saveAsUsed;
    }
    if (m_restartStreaming && ActiveView()) {
        m_restartStreaming = 0;
        ActiveView()->StartDspStreaming();
    }
    m_restartStreaming = 0;
    m_normalSave = 0;
    // Still false here only for a copy, since the backup branches have put their value back by
    // now.
    if (!m_rememberPath) {
        m_pathName = oldPath;
        m_title = oldTitle;
    }
    return ok;
}

bool CDravDrawing::OnSaveDocument(const std::string& path)
{
    // A copy or backup onto the drawing's own path would overwrite the file that the drawing goes
    // on using.
    if (!m_rememberPath && SamePath(path, m_pathName)) {
        platform::messages().show("You cannot Save a Copy to the same file name!", "", platform::mb::Ok);
        return false;
    }
    m_overridePath = path;
    const bool backup = IsBackupPath(path);
    const std::int32_t versionBefore = m_app.VersionInEffect();
    if (!ChooseSaveVersion(backup))
        return FailSave();
    if (m_useOverridePath) {
        // The override serves one save. The old files are moved before the new one is written,
        // since a new file with the same stem in that folder would be moved along with them.
        m_useOverridePath = 0;
        BackUpOldFiles(m_pathName);
    }
    if (!WriteDocumentFile(path, backup)) {
        if (versionBefore != m_app.VersionInEffect() && !m_keepOldVersion)
            m_app.VersionInEffect() = versionBefore;
        return FailSave();
    }
    m_overridePath.clear();
    return true;
}

// The common end of a failed save: forgets the path, beeps and returns false, so that the caller
// can return the call itself.
bool CDravDrawing::FailSave()
{
    m_overridePath.clear();
    platform::messages().beep(platform::mb::IconError);
    return false;
}

// The version the file is written in: the file's own when it is kept,
// otherwise the current one, asking first when the file was read in
// another version. False when the user cancels.
bool CDravDrawing::ChooseSaveVersion(bool backup)
{
    // A drawing that keeps its old version, and a backup, are written in the file's version
    // without a question.
    if (m_keepOldVersion || !m_normalSave) {
        m_app.VersionInEffect() = m_fileVersion;
        return true;
    }
    const std::int32_t f = m_fileVersion;
    const std::int32_t c = m_app.VersionInEffect();
    if (f >= c || m_saveAsUsed) {
        bool asked = false;
        // Example: a drawing of version 18 saved as type 15 asks first, and Yes makes 15 its
        // version. With equal versions nothing is asked.
        if (m_rememberPath && f > c) {
            asked = true;
            if (platform::messages().show("If you save a drawing to an older version some information "
                                          "may be discarded.\nAre you sure you want to continue?",
                                          "Warning",
                                          platform::mb::IconWarning | platform::mb::YesNo) != platform::id::Yes)
                return false;
        }
        // Confirmed, the older version becomes the drawing's, so that its
        // backup copy and the reading again use it too.
        if (asked || !backup)
            m_fileVersion = c;
        return true;
    }
    // Reached when the file is older than the version in effect and no Save As was made, say 15
    // against 18. New Version raises the drawing to 18; Old Version puts 15 in effect.
    const int answer = CustomMessageBox("The file you are saving was read in with " + FormatFileVersionName(f) +
                                            ".\r\nThe current version of Dravmont is " + FormatFileVersionName(c) +
                                            ".\r\nWhat version do you want to save it as?\r\nNote that the old "
                                            "version may not support some changes you have made.",
                                        "New Version", "Old Version", "Cancel", platform::mb::IconQuestion, "Dravmont");
    if (answer == 1001) {
        m_fileVersion = c;
    } else if (answer == 1002) {
        m_app.VersionInEffect() = f;
        // Later saves then take the first branch above and do not ask again.
        m_keepOldVersion = 1;
    } else {
        return false;
    }
    return true;
}

// Writes the drawing's streams. The file this drawing holds open is written
// in place, whatever name the document has; a read-only open is replaced by
// a new file. A failure is told and leaves the open file as it was.
bool CDravDrawing::WriteDocumentFile(const std::string& path, bool backup)
{
    std::unique_ptr<platform::CompoundFile> previous;
    bool newFile = false;
    try {
        // In place is possible only with a file open for writing whose name, or the drawing's own
        // path, is the target. Otherwise a new file is made.
        newFile = !m_rootStorage || (!SamePath(path, m_pathName) && !SamePath(path, m_rootStorage->fileName())) ||
                  (m_rootStorage->mode() & platform::STGM_ACCESS_MASK) == platform::STGM_READ;
        m_sameAsLoaded = !newFile;
        if (newFile) {
            std::unique_ptr<platform::CompoundFile> created = CreateFileForSave(path);
            previous = std::move(m_rootStorage);
            m_rootStorage = std::move(created);
        }
        {
            // Every file keeps the waveform plots' layers too.
            const platform::ScopedValue<std::int32_t> everyLayer(m_allLayers, 1);
            SaveToStorage(nullptr);
        }
        // A copy or backup leaves the drawing modified, because its own file does not hold the
        // changes yet.
        if (m_rememberPath && !backup)
            SetModifiedFlag(false);
        if (newFile) {
            // Only a new file needs the subdrawings put in; a file written in place has them
            // already. One that cannot be written fails the whole save through the handler below.
            for (const auto& c : m_configs)
                if (!c->m_subdrawingName.empty() && c->GetSubdrawingSymbol())
                    if (!c->SaveSubdrawing(*m_rootStorage))
                        throw platform::FileError(platform::FileCause::Generic, 0, path);
            // Only a normal save that is not a copy goes on with the new file. For a copy or
            // backup the file that was open before comes back, and the new one is closed.
            if (!(m_normalSave && m_rememberPath && !backup)) {
                m_rootStorage = std::move(previous);
            }
        }
    } catch (const std::exception&) {
        if (newFile && previous)
            m_rootStorage = std::move(previous);
        else if (newFile)
            m_rootStorage.reset();
        else if (m_rootStorage)
            m_rootStorage->revert();
        platform::messages().show("Failed to save document.", "", platform::mb::IconError);
        return false;
    }
    return true;
}

// A new file to save into; the subdrawings still in the open file are read
// first, as the new file takes their copies. Throws when it cannot be made.
std::unique_ptr<platform::CompoundFile> CDravDrawing::CreateFileForSave(const std::string& path)
{
    if (m_rootStorage)
        for (const auto& c : m_configs)
            if (!c->m_subdrawingName.empty())
                c->LoadSubdrawing(*m_rootStorage);
    std::unique_ptr<platform::CompoundFile> created;
    int osError = 0;
    const platform::StgResult r = platform::CompoundFile::create(
        platform::nativePathFor(path),
        platform::STGM_TRANSACTED | platform::STGM_CREATE | platform::STGM_SHARE_DENY_NONE | platform::STGM_READWRITE,
        created, &osError);
    // A success code without a file object counts as a failure too. WriteDocumentFile catches the
    // exception and shows the message.
    if (platform::stg::failed(r) || !created)
        throw platform::fileErrorFromStg(r, osError, path);
    return created;
}

// Moves the files that share the drawing's stem into a folder named after it. For amp.DWG the
// folder is amp.bak: amp.CIR moves there, while amp2.CIR and amp.old.CIR, whose stem is amp.old,
// stay.
void CDravDrawing::BackUpOldFiles(const std::string& path)
{
    const std::string native = platform::nativePathFor(path);
    const std::filesystem::path p(native);
    const std::string name = p.stem().string();
    // A bare file name has no parent path, and an empty path cannot be listed, so the current
    // folder is named explicitly.
    const std::filesystem::path folder = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
    const std::filesystem::path bak = folder / (name + ".bak");
    std::error_code ec;
    std::filesystem::create_directories(bak, ec);
    // The names are collected first, because renaming files while the folder is being listed could
    // change what the listing returns.
    std::vector<std::filesystem::path> moving;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::filesystem::path f = entry.path();
        if (f.stem().string() != name || f.extension().empty())
            continue;
        std::string ext = f.extension().string();
        for (char& ch : ext)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (ext == ".BAK")
            continue;
        moving.push_back(f);
    }
    for (const auto& f : moving) {
        // Each file has its own error, so one that cannot be moved shows a message and the others
        // still go.
        std::error_code move;
        std::filesystem::rename(f, bak / f.filename(), move);
        if (move)
            platform::messages().show("Backing up Dravmont7.x files Failed", "", platform::mb::Ok);
    }
}

// Returns true when the close may go on. An unmodified drawing, or one without views, passes
// without a question.
bool CDravDrawing::SaveModified()
{
    if (!m_modified || m_views.empty())
        return true;
    if (!m_doNotAsk) {
        const std::string name =
            (m_pathName.empty() || m_useOverridePath) ? (m_title.empty() ? "Untitled" : m_title) : m_title;
        // Autosave waits while the question is open and is on again after it.
        m_app.AutosaveSuppressed() = false;
        const platform::ScopedValue noAutosave(m_app.AutosaveSuppressed(), true);
        const int answer = platform::messages().show("Save changes to " + name + "?", "",
                                                     platform::mb::YesNoCancel | platform::mb::SystemModal);
        if (answer == platform::id::Cancel) {
            m_browser.CancelQuit();
            return false;
        }
        if (answer == platform::id::Yes) {
            // A save that failed or was cancelled stops the close, so the changes are not lost.
            if (!OnFileSave())
                return false;
        } else {
            // After No the question does not come again when the close is tried once more.
            m_doNotAsk = 1;
        }
    }
    m_app.AutosaveSuppressed() = false;
    // Even after Yes or No, the browser's cancel state has the last word on the close.
    return m_browser.CheckCancelState();
}

} // namespace schematic
