// CSymbolDoc: the document of the symbol editor. It holds the one symbol
// being edited (a CEditSymbol), the library file and stream where that symbol
// lives, the page it is drawn on and the mode the schematic editor opened it
// for (a free symbol, a drawing part's symbol, a subdrawing's symbol with a
// required pin count). It opens symbols from libraries and old symbol files,
// saves them into libraries in archive version 7, 5 or 4, and serves the
// model tool's symbol request.
//
// The windows around the document (frame, view, file and name dialogs) are
// reached through SymbolDocHost; messages go to platform::messages() with
// the caption "Symbol Editor".
#pragma once

#include "symbols/box_symbol.h"
#include "symbols/edit_symbol.h"
#include "symbols/symbol.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CQeOleStorage;

namespace symbols {
class COldSymbol;
} // namespace symbols

namespace platform {
class ByteStream;
} // namespace platform

namespace symedit {

inline constexpr const char* kSymbolEditorCaption = "Symbol Editor";
// The title of a symbol not stored yet (a save proposes its library name from it).
inline constexpr const char* kDefaultSymbolTitle = "Untitled";
inline constexpr std::int32_t kDefaultPageWidth = 21590;  // 8.5 in, HIMETRIC
inline constexpr std::int32_t kDefaultPageHeight = 27940; // 11 in
// The file-format version a save writes unless the file dialog's filter asks another.
inline constexpr std::int32_t kCurrentArchiveVersion = 7;
// Where imported old symbols and bitmaps are placed (HIMETRIC, y up).
inline constexpr symbols::Point32 kPlaceExtent{27940, -27940};
// The point the old-symbol file's import is placed at when a file is opened.
inline constexpr symbols::Point32 kOpenedImportPoint{25400, -25400};

// The library the user chose in the save's file dialog.
struct LibraryChoice {
    std::string path;
    int filterIndex = 1; // 1-based line of the filter the user chose
};

// The question for a stream name (the "File Stream" dialog).
struct StreamNameQuestion {
    std::string defaultName;                // preset; empty: none
    std::string prompt;                     // e.g. "Symbol Name"
    std::string library;                    // the library's path
    bool saveMode = false;                  // a name to write (else one that must exist)
    const CQeOleStorage* storage = nullptr; // the open library, whose symbols the question lists
};

// The file dialogs of the library commands and the imports.
enum class FileChoice { EditLibrary, DefragmentLibrary, Import7xSymbol, Import8xSymbol, ImportBitmap, ImportMetafile };

// What a file dialog shows: its title, filter, default extension, the
// recent-folder section it keeps, and whether it starts in the program's
// folder (else in the folder of the built-in symbol library).
struct FileQuestion {
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string recentSection;
    bool startsInProgramFolder = false;
};
FileQuestion FileQuestionFor(FileChoice choice);
// The save's library dialog: one filter line per archive version.
FileQuestion LibraryQuestion();
// How many folders a file dialog's recent-folder list keeps.
inline constexpr int kMostRecentFolders = 25;

// The message text with "%s" replaced by the path.
std::string WithPathText(const std::string& text, const std::string& path);
// Whether the file's permissions let nobody write it.
bool IsReadOnlyPath(const std::string& path);

// What the document asks of the windows around it. A document without
// windows (the hidden box symbol) has no host.
class SymbolDocHost {
public:
    virtual ~SymbolDocHost() = default;
    // The first view as the old-symbol import sees it; null when none.
    virtual symbols::CSymbolEditHost* EditView() = 0;
    virtual void AlignFirstPinToGrid() = 0;
    virtual void FitToPage() = 0;
    virtual void ActivateFrame() = 0;
    virtual void SetPageExtent(std::int32_t width, std::int32_t height) = 0;
    // Whether the application has an active drawing view; NewDrawing makes one.
    virtual bool HasActiveDrawingView() const = 0;
    virtual void NewDrawing() = 0;
    virtual void AddToRecentSymbols(const std::string& path) = 0;
    // Dialog "Symbol Starting and Ending Points": true for "Accept".
    virtual bool AcceptDefaultMarkers() = 0;
    // The save's library file dialog, preset with the proposed name; nullopt when cancelled.
    virtual std::optional<LibraryChoice> ChooseLibrary(const std::string& proposedName) = 0;
    // The stream name dialog; nullopt when cancelled.
    virtual std::optional<std::string> AskStreamName(const StreamNameQuestion& question) = 0;
    // An open-style file dialog; nullopt when cancelled.
    virtual std::optional<std::string> ChooseFile(const FileQuestion& question) = 0;
    // The "Rename or Delete Symbols" dialog on the open library; true for OK.
    virtual bool EditLibraryStreams(CQeOleStorage& library) = 0;
    // Fits the page when the symbol no longer lies inside the visible area.
    virtual void FitToPageIfOutside() = 0;
    // The symbol creation wizard, its total fixed and its names preset when
    // names are given; nullopt unless it ended with Finish.
    virtual std::optional<symbols::BoxSymbolDescription> RunSymbolWizard(const std::vector<std::string>& /*names*/)
    {
        return std::nullopt;
    }
};

// Where a subdrawing symbol goes when the editor ends in subdrawing mode.
class SubdrawingSymbolSink {
public:
    virtual ~SubdrawingSymbolSink() = default;
    // The new symbol, or null when the subdrawing keeps none.
    virtual void SetSubdrawingSymbol(std::unique_ptr<symbols::CDravSymbol> symbol) = 0;
};

// The settings a document starts from.
struct SymbolDocSettings {
    std::int32_t pageWidth = kDefaultPageWidth;
    std::int32_t pageHeight = kDefaultPageHeight;
    // The user's symbol folder (the install root's dv/MySym) where the model
    // tool's requests are stored.
    std::string userSymbolFolder;
    // The folder of the built-in library "symlib.sym" found on the search
    // path, and the program's folder: where the file dialogs start.
    std::string symbolLibraryFolder;
    std::string programFolder;
};

class CSymbolDoc {
public:
    explicit CSymbolDoc(SymbolDocSettings settings, SymbolDocHost* host = nullptr);
    CSymbolDoc(const CSymbolDoc&) = delete;
    CSymbolDoc& operator=(const CSymbolDoc&) = delete;

    void SetHost(SymbolDocHost* host) { m_host = host; }
    const SymbolDocSettings& Settings() const { return m_settings; }

    // Empties the stream name, sets the page from the defaults and clears
    // the mode fields and the mark-modified-after-fit flag.
    void ResetPageSettings();
    // A new, empty symbol: contents deleted, undo and redo emptied, the
    // anchor points at (0, 0), page settings reset.
    bool OnNewDocument();
    // Selects everything and deletes it.
    void DeleteContents();
    void Serialize(platform::Archive& ar) { m_symbol.serialize(ar); }

    // Sets the modified flag, unless clearing it while keep modified is
    // set; while a drawing part is edited, replace allowed follows the value.
    void SetModifiedFlag(bool modified);
    bool IsModified() const { return m_modified; }

    // Opens a library symbol ("library\stream", the stream asked for when
    // the path names none) or an old symbol file. FALSE when nothing was
    // opened: not a compound file, the library cannot be opened, the name
    // question was cancelled, the stream cannot be opened or read.
    bool OnOpenDocument(const std::string& path);
    // Loads one library symbol for the drawing's automation: no questions;
    // FALSE and the document unchanged when library or stream cannot be
    // opened.
    bool LoadSymbol(const std::string& library, const std::string& stream);
    // Saves the symbol: into the current library and stream, or (empty path,
    // or a path that names an old symbol file) into a library chosen in the
    // file dialog, whose filter line sets the archive version. TRUE only
    // when the symbol was written; every failure answers FALSE.
    bool DoSave(const std::string& path, bool replace);
    // Stores the symbol as the stream symbolName of the library libraryName
    // in the user's symbol folder. libraryName must be a plain file name.
    // TRUE after a write.
    bool SaveToUserLibrary(const std::string& symbolName, const std::string& libraryName);
    // Hands the symbol to the subdrawing when its pin count is the required
    // one (make: a new symbol; else null). Another count: with make, a
    // message and FALSE; without, null is handed over and TRUE.
    bool CheckPinCount(SubdrawingSymbolSink& drawing, bool make);
    // Stores the required pin count of a subdrawing symbol.
    void ShowEditor(int requiredPins) { m_requiredPins = requiredPins; }
    void SetPageSize(std::int32_t width, std::int32_t height);
    // The question before the document is closed or replaced: TRUE when it
    // may go (not modified, saved, or "No"); FALSE for Cancel or a failed save
    // (with noCancel a failed save still lets it go).
    bool SaveModifiedPrompt(bool noCancel);

    // Library maintenance and imports. Each answers whether it did its work;
    // the document is marked modified only when something was imported.
    // Renames or deletes symbols of a library (committed after OK only).
    bool OnEditLibrary();
    // Compacts a library file.
    bool OnDefragment();
    // Imports an old (7.x) symbol file into the symbol.
    bool OnImport7xSymbol();
    bool ImportOldSymbol(const std::string& path, symbols::COldSymbol& reader);
    // Imports a symbol of another library as one selected, undoable group.
    bool OnImport8xSymbol();
    // Imports a .BMP file as a bitmap shape.
    bool OnImportBitmap();
    // Imports an enhanced metafile (.EMF) as shapes (metafile_import.cpp).
    bool OnImportMetafile();
    // Replaces the symbol by a box symbol (symbol_doc_box.cpp): automatic,
    // from the names (half on the left, the rest on the right, the names'
    // count the required pins), or described in the wizard. A modified
    // symbol with a view is offered for saving first. FALSE when the save
    // question or the wizard was cancelled (the document may then be empty).
    bool BuildBoxSymbol(const std::vector<std::string>& names, bool automatic);
    // Appends copies of the items to the symbol, without undo records.
    void AppendSymbolItems(const symbols::CEditSymbol& items) { m_symbol.AppendSymbolItems(items); }

    // The name the save question shows: the path name's file title, else the
    // title, else "Untitled", followed by "\" and the stream name when there is one.
    std::string PromptName() const;

    symbols::CEditSymbol& Symbol() { return m_symbol; }
    const symbols::CEditSymbol& Symbol() const { return m_symbol; }
    const std::string& StreamName() const { return m_streamName; }
    const std::string& PathName() const { return m_pathName; }
    // The library the symbol lives in; a named library also becomes the
    // title (its file name), as the window shows it.
    void SetPathName(const std::string& path);
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    std::int32_t PageWidth() const { return m_pageWidth; }
    std::int32_t PageHeight() const { return m_pageHeight; }
    int RequiredPins() const { return m_requiredPins; }
    bool MarkModifiedAfterFit() const { return m_markModifiedAfterFit; }
    // Told by the view after it fitted the page: a pending mark is taken
    // and the document marked modified.
    void TakeMarkModifiedAfterFit()
    {
        if (!m_markModifiedAfterFit)
            return;
        m_markModifiedAfterFit = false;
        SetModifiedFlag(true);
    }

    // The drawing part's symbol copied into the editor (not owned).
    const symbols::CDravSymbol* m_sourceSymbol = nullptr;
    bool m_editsDrawingPart = false;
    bool m_replaceAllowed = false;
    bool m_keepModified = false;

private:
    bool OpenOldSymbolFile(const std::string& path);
    void ServeSymbolRequest();
    bool OpenLibrarySymbol(const std::string& path);
    // Reads the symbol from the stream; FALSE after "Unable to load symbol.".
    bool ReadSymbolStream(platform::ByteStream& stream);
    // Places start and end markers that are missing; FALSE when the user
    // wants to adjust them.
    bool EnsureMarkers();
    // Opens the library for writing; FALSE after the message of its status.
    bool OpenLibraryForSave(CQeOleStorage& storage, const std::string& path, const std::string& readOnlyText);
    // The message of a library that cannot be opened, by the file's status.
    void ReportUnopenedLibrary(const std::string& path, const std::string& readOnlyText,
                               const std::string& otherText) const;
    // The item count of the symbol (shapes and pins), to tell whether an import added any.
    std::size_t ItemCount() const { return m_symbol.m_shapes.size() + m_symbol.m_pins.size(); }
    void InvalidateInView(symbols::CEditSymbol& items);
    // Writes the symbol into the stream and commits the library.
    bool WriteSymbol(CQeOleStorage& storage, platform::ByteStream& stream, std::int32_t version);
    // Opens or creates the stream (asked for when name is empty) and writes
    // the symbol into it; FALSE after its message, or when the question was
    // cancelled.
    bool WriteSymbolStream(CQeOleStorage& storage, const std::string& defaultName, const std::string& name,
                           std::int32_t version);
    // The stream of that name, or (empty name) of the name asked for; null
    // when it cannot be opened or created; cancelled tells a cancelled question.
    std::unique_ptr<platform::ByteStream> OpenOrCreateStream(CQeOleStorage& storage, const std::string& defaultName,
                                                             bool& cancelled, const std::string& name,
                                                             std::uint32_t mode);
    void ShowMessage(const std::string& text, std::uint32_t style) const;

    SymbolDocSettings m_settings;
    SymbolDocHost* m_host;
    std::string m_streamName;
    std::string m_pathName;
    std::string m_title;
    std::int32_t m_pageWidth = kDefaultPageWidth;
    std::int32_t m_pageHeight = kDefaultPageHeight;
    int m_requiredPins = 0;
    bool m_markModifiedAfterFit = false;
    bool m_modified = false;
    symbols::CEditSymbol m_symbol;
};

} // namespace symedit
