// The editor's document without its windows: one open file or new text, its
// line store, whether it may be edited, whether it is modified, saving and
// Save As, and noticing and reloading a file changed on disk.
#pragma once

#include "texteditor/file_font.h"
#include "texteditor/line_store.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace texteditor {

// What a reload question was answered.
struct ReloadAnswer {
    bool reload = false;
    // "Don't show this dialog again. Reload automatically."
    bool alwaysReload = false;
};

// The questions and messages of a document, answered by its windows (and by
// tests).
class DocumentPrompts {
public:
    virtual ~DocumentPrompts() = default;
    virtual void ShowError(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    // "This file has been changed by another process. Do you want to load
    // the new version?"
    virtual ReloadAnswer AskReload(const std::string& path) = 0;
};

// What a file looked like on disk when the document last read or wrote it.
struct FileStamp {
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

enum class FileChange {
    None,         // no path, no file, or unchanged
    Reloaded,     // changed and read again
    Declined,     // changed; the user kept the text (asked again next time)
    ReloadFailed, // changed, but reading it failed; the text is kept
};

struct FileChangeResult {
    FileChange change = FileChange::None;
    // The user asked never to be asked again: the caller stores the setting.
    bool alwaysReload = false;
    std::string message; // why the reload failed
};

class CLexmo5Doc : private LineStoreOwner {
public:
    explicit CLexmo5Doc(DocumentPrompts* prompts = nullptr);
    CLexmo5Doc(const CLexmo5Doc&) = delete;
    CLexmo5Doc& operator=(const CLexmo5Doc&) = delete;
    ~CLexmo5Doc() override;

    LineStore& Store() noexcept { return *store_; }
    const LineStore& Store() const noexcept { return *store_; }
    const std::string& PathName() const noexcept { return path_; }

    // A new text: one empty line, no path.
    void OnNewDocument();
    // Reads the file. On failure the document is as it was and the result
    // says why; a file with line ends other than CR LF opens with the
    // warning in the result's message.
    LoadResult OnOpenDocument(const std::string& nativePath);
    // Saves to the document's path (Save) or to another one (Save As, which
    // then becomes the document's path). The text goes into a new file that
    // is renamed over the old one only once written whole: a failed save
    // leaves any existing file as it was and removes nothing. A successful
    // save empties the undo history.
    SaveResult DoSave(const std::string& nativePath, bool replacePath = true);

    // Asked by the store before every edit: refuses for a read-only file,
    // and asks before editing a document the user or its kind (an output
    // listing) keeps read-only.
    bool CanEdit() override;
    // Modified while something can be undone or a new font waits to be
    // kept with the file.
    bool IsModified() const noexcept { return modified_ || pendingComment_ != storedComment_; }
    // A document filled by the program rather than by edits (a conversion)
    // is modified until it is saved.
    void MarkModified() noexcept { modified_ = true; }
    // True without a store's text: at most one line, and that one empty.
    bool HasNoText() const noexcept;

    // The read-only states.
    bool FileReadOnly() const noexcept { return fileReadOnly_; }
    bool UserReadOnly() const noexcept { return userReadOnly_; }
    bool OutputReadOnly() const noexcept { return outputReadOnly_; }
    // The " READ " indicator and the check mark of the Read Only Status command.
    bool ShowsReadOnly() const noexcept { return fileReadOnly_ || userReadOnly_ || outputReadOnly_; }
    // The Read Only Status command: toggles the user's state, or clears an
    // output listing's when the user agrees.
    void OnReadOnlyStatus();

    // The font the file asks for, read from its comment when it was opened.
    const std::optional<FileFont>& Font() const noexcept { return font_; }
    // The File Font command: the font to keep with the file from the next
    // save on (nullopt: none).
    void SetFileFont(const std::optional<FileFont>& font);
    // The font the file asks for is not installed: the windows show the
    // default font, while the comment stays with the file.
    void DropUninstalledFont() noexcept { font_.reset(); }

    // Called when the editor's main window is activated: when the file on
    // disk is no longer the one read or written, reloads it (autoReload) or
    // asks the user first.
    FileChangeResult CheckFileChanged(bool autoReload);
    // Reads the file again into a new store (the undo history goes with the
    // old one). On failure the text is kept and the result says why.
    LoadResult Reload();

private:
    void SetModifiedFlag(bool modified) override { modified_ = modified; }
    // Takes the file's read-only state and stamp.
    void TakeFileState(const std::string& nativePath);
    // Takes the file's comment and the font it names.
    void TakeComment(const std::string& nativePath);

    DocumentPrompts* prompts_ = nullptr;
    std::unique_ptr<LineStore> store_;
    std::string path_;
    bool modified_ = false;
    bool fileReadOnly_ = false;
    bool userReadOnly_ = false;
    bool outputReadOnly_ = false;
    FileStamp stamp_;
    // The file's comment as read or last written, and the one the next
    // save writes (a save makes a new file, which gets it again).
    std::string storedComment_;
    std::string pendingComment_;
    std::optional<FileFont> font_;
};

// The status of a file on disk, or nullopt when it cannot be read.
std::optional<FileStamp> ReadFileStamp(const std::string& nativePath);

} // namespace texteditor
