// CGlyphmendDoc: the converter's document. It turns symbols of the old binary
// format (single-symbol files, or one symbol library) into streams of a
// symbol library file, one stream per symbol, and keeps a log of every step
// as lines of text.
#pragma once

#include "symbols/edit_symbol.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQeOleStorage;

namespace symconvert {

// What a conversion ended with.
enum class ConversionOutcome {
    Finished,      // every symbol was stored or found stored already
    Failed,        // the target library could not be opened, or a symbol could not be stored
    NotOldLibrary, // the library to convert is no old symbol library
};

class CGlyphmendDoc {
public:
    // Which kind of input the file list holds while the library is written.
    enum class WriteMode { SymbolFiles, Library };

    CGlyphmendDoc();
    ~CGlyphmendDoc();
    CGlyphmendDoc(const CGlyphmendDoc&) = delete;
    CGlyphmendDoc& operator=(const CGlyphmendDoc&) = delete;

    // Converts the chosen old single-symbol files into the library at target
    // (created when missing). Files that are no old symbol files are logged
    // and skipped.
    ConversionOutcome ConvertSymbolFiles(const std::vector<std::string>& paths, const std::string& target);
    // Converts every entry of one old symbol library into the library at target.
    ConversionOutcome ConvertLibraryFile(const std::string& path, const std::string& target);

    // Writes the symbols of the file list into the library; true when
    // something was stored or found stored and nothing failed.
    bool WriteSymbolsToLibrary(const std::string& target, WriteMode mode);

    // The lines written so far, oldest first; ClearLog empties them.
    const std::vector<std::string>& LogLines() const { return m_log; }
    void ClearLog();
    // Called with each line as it is completed (the program prints it).
    void SetLineListener(std::function<void(const std::string&)> listener) { m_listener = std::move(listener); }

    // The symbols the last write stored (existing streams and skipped files
    // do not count).
    int SavedCount() const { return m_savedCount; }

    // The stream of a library entry's code: a point goes before a last digit
    // ("R1" becomes "R.1").
    static std::string StreamNameForCode(const std::string& code);

private:
    void LogLine(const std::string& text);
    void ClearSymbols();
    // Stores the symbol of one file-list entry as its stream.
    enum class StoreResult { Saved, Existing, Skipped, Failed };
    StoreResult StoreEntry(CQeOleStorage& library, const std::string& entry, WriteMode mode, const std::string& target);

    std::vector<std::string> m_files; // chosen paths, or the library's codes
    std::vector<std::string> m_log;
    std::map<std::string, std::unique_ptr<symbols::CEditSymbol>> m_symbols; // path or code -> symbol
    std::map<std::string, std::string> m_names;                             // path -> symbol name
    std::function<void(const std::string&)> m_listener;
    int m_savedCount = 0;
};

} // namespace symconvert
