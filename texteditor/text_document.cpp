/*
 * Ties a text in a LineStore to a file on disk: its path, its read-only states, the stamp used to
 * notice changes by others, and the file comment that carries a font. Opening and reloading fill a
 * separate store and swap it in only on success, then read the file's state and comment again. The
 * store calls back into the document through LineStoreOwner, so CanEdit decides whether an edit
 * goes ahead and may ask the user. The comment exists twice, as stored and as pending, and a save
 * of the document's own file makes the two equal.
 */
#include "texteditor/text_document.h"

#include "platform/file_comment.h"

#include <filesystem>

namespace texteditor {

namespace {

// An output listing (".out" in any case) opens read-only.
bool isOutputListing(const std::string& nativePath)
{
    // extension() gives the last suffix with its dot: "amp.OUT" is a listing, "amp.out.cir" is
    // not.
    return TextEqualNoCase(std::filesystem::path(nativePath).extension().string(), ".out");
}

} // namespace

// Returns nothing if the time cannot be read, for instance because the file is gone. Callers must
// keep that apart from a changed stamp.
std::optional<FileStamp> ReadFileStamp(const std::string& nativePath)
{
    std::error_code error;
    FileStamp stamp;
    stamp.modified = std::filesystem::last_write_time(nativePath, error);
    if (error)
        return std::nullopt;
    // A folder has no size; its stamp is its time alone.
    stamp.size =
        std::filesystem::is_regular_file(nativePath, error) ? std::filesystem::file_size(nativePath, error) : 0;
    return stamp;
}

// The store keeps this document as its owner, so the document must stay at its address while the
// store lives. The prompts are not owned and may be null; the questions in CanEdit then count as
// answered No.
CLexmo5Doc::CLexmo5Doc(DocumentPrompts* prompts)
    : prompts_(prompts), store_(std::make_unique<LineStore>(static_cast<LineStoreOwner*>(this)))
{
}

CLexmo5Doc::~CLexmo5Doc() = default;

// Starts over with an empty store and no path. The user's read-only setting is the one state left
// as it was, here and in OnOpenDocument.
void CLexmo5Doc::OnNewDocument()
{
    store_ = std::make_unique<LineStore>(static_cast<LineStoreOwner*>(this));
    path_.clear();
    modified_ = false;
    fileReadOnly_ = false;
    outputReadOnly_ = false;
    stamp_ = {};
    storedComment_.clear();
    pendingComment_.clear();
    font_.reset();
}

LoadResult CLexmo5Doc::OnOpenDocument(const std::string& nativePath)
{
    auto store = std::make_unique<LineStore>(static_cast<LineStoreOwner*>(this));
    LoadResult result = store->LoadFile(nativePath);
    if (!result.Loaded())
        return result;
    // The old store and its history end here, so references to it must not be used after a
    // successful open.
    store_ = std::move(store);
    path_ = nativePath;
    modified_ = false;
    TakeFileState(nativePath);
    TakeComment(nativePath);
    // Set anew at each open, so a listing the user had unlocked is locked again when opened the
    // next time. Reload leaves this state alone.
    outputReadOnly_ = isOutputListing(nativePath);
    return result;
}

SaveResult CLexmo5Doc::DoSave(const std::string& nativePath, bool replacePath)
{
    const std::string target = nativePath.empty() ? path_ : nativePath;
    if (target.empty())
        return {false, "The document has no file name yet."};
    SaveResult result = store_->SaveFile(target);
    if (!result.saved)
        return result;
    // The new file has no comment yet; a file system without comments
    // keeps no font, silently.
    if (!pendingComment_.empty())
        platform::writeFileComment(target, pendingComment_);
    // Must come before the comparison below: after Save As the target is then the document's own
    // path and the save counts as its own. With replacePath false and another target only a copy
    // is written, and history, stamp and stored comment stay.
    if (replacePath)
        path_ = target;
    if (target == path_) {
        store_->ClearUndo();
        // Read after text and comment are written, so that CheckFileChanged does not take this
        // save for a change by someone else.
        TakeFileState(path_);
        storedComment_ = pendingComment_;
    }
    return result;
}

void CLexmo5Doc::TakeFileState(const std::string& nativePath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // If the status cannot be read, the flag and the stamp keep their former values.
    const fs::perms perms = fs::status(nativePath, error).permissions();
    if (error)
        return;
    // The read-only attribute: nobody may write the file.
    fileReadOnly_ =
        (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) == fs::perms::none;
    stamp_ = ReadFileStamp(nativePath).value_or(FileStamp{});
}

// Stored and pending start out equal. A comment that names no font stays in both, so a save writes
// it back unchanged.
void CLexmo5Doc::TakeComment(const std::string& nativePath)
{
    storedComment_ = platform::readFileComment(nativePath);
    pendingComment_ = storedComment_;
    font_ = ParseFontComment(storedComment_);
}

// Changes nothing on disk: the comment is written by the next DoSave. Without a font the pending
// comment is empty, and DoSave then writes none to the new file.
void CLexmo5Doc::SetFileFont(const std::optional<FileFont>& font)
{
    font_ = font;
    pendingComment_ = font ? FontComment(*font) : std::string();
}

// The order matters: the file's own state comes first and cannot be answered away. A Yes clears
// just the state that was asked about, so later edits pass without that question, and one call
// asks at most once.
bool CLexmo5Doc::CanEdit()
{
    if (fileReadOnly_) {
        if (prompts_)
            prompts_->ShowError("This file is READ ONLY!\nIf you want to edit it, first close the file.\n"
                                "Then use the file manager to uncheck the read only property.\n\n" +
                                path_);
        return false;
    }
    if (userReadOnly_) {
        if (!prompts_ || !prompts_->AskYesNo("File is set to READ ONLY in the Options Menu!\n"
                                             "Are you sure you want to edit it?\n\n" +
                                             path_))
            return false;
        userReadOnly_ = false;
        return true;
    }
    if (outputReadOnly_) {
        if (!prompts_ || !prompts_->AskYesNo("Output files are automatically set to READ ONLY!\n"
                                             "Are you sure you want to edit it?\n\n" +
                                             path_))
            return false;
        outputReadOnly_ = false;
        return true;
    }
    return true;
}

// A single empty line counts as no text, two empty lines do not.
bool CLexmo5Doc::HasNoText() const noexcept
{
    return store_->LineCount() <= 1 && store_->LineText(0).empty();
}

void CLexmo5Doc::OnReadOnlyStatus()
{
    // Toggles the user's setting, except when only the listing state is set; then the user is
    // asked to lift that one instead of adding a second lock.
    if (userReadOnly_ || !outputReadOnly_)
        userReadOnly_ = !userReadOnly_;
    else
        CanEdit(); // asks, and clears the output listing's state on Yes
}

FileChangeResult CLexmo5Doc::CheckFileChanged(bool autoReload)
{
    FileChangeResult result;
    if (path_.empty())
        return result;
    std::optional<FileStamp> now = ReadFileStamp(path_);
    // A file that has vanished is not reported as a change, so the text stays without a question.
    if (!now || *now == stamp_)
        return result;
    if (!autoReload) {
        ReloadAnswer answer = prompts_ ? prompts_->AskReload(path_) : ReloadAnswer{};
        // Passed back even if the reload is declined. The document does not remember it; the
        // caller has to keep it and pass it as autoReload next time.
        result.alwaysReload = answer.alwaysReload;
        if (!answer.reload) {
            // stamp_ stays old, so the next check asks again.
            result.change = FileChange::Declined;
            return result;
        }
    }
    LoadResult loaded = Reload();
    result.change = loaded.Loaded() ? FileChange::Reloaded : FileChange::ReloadFailed;
    if (!loaded.Loaded())
        result.message = loaded.message;
    return result;
}

// Works like an open of the same path. On failure the text, its edits and the old stamp remain; on
// success unsaved edits and a font not yet saved are dropped.
LoadResult CLexmo5Doc::Reload()
{
    auto store = std::make_unique<LineStore>(static_cast<LineStoreOwner*>(this));
    LoadResult result = store->LoadFile(path_);
    if (!result.Loaded())
        return result;
    store_ = std::move(store);
    modified_ = false;
    TakeFileState(path_);
    TakeComment(path_);
    return result;
}

} // namespace texteditor
