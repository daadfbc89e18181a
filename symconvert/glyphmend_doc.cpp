/*
 * Reads symbols of the old format into memory and then stores them as streams of one target
 * library. Both Convert methods put into m_files the keys under which m_symbols holds the symbols,
 * paths in one case and codes in the other. WriteSymbolsToLibrary then opens the target once,
 * passes each key to StoreEntry and commits at the end. Progress goes to the log and its listener,
 * while a target that does not open or a symbol whose saving throws is also shown through the
 * message service.
 */
#include "symconvert/glyphmend_doc.h"

#include "platform/byte_stream.h"
#include "platform/compound_file.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "symbols/import_7x.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/versioned_archive.h"

#include <cctype>
#include <filesystem>

namespace symconvert {

namespace {

// The symbols of the converted libraries are stored in this file-format
// version, as plain symbols (no clipboard transfer).
constexpr std::int32_t kStoredVersion = 5;
constexpr std::size_t kArchiveBuffer = 4096;

void ShowMessage(const std::string& text, std::uint32_t style)
{
    platform::messages().show(text, "Glyphmend", style);
}

} // namespace

CGlyphmendDoc::CGlyphmendDoc() = default;
CGlyphmendDoc::~CGlyphmendDoc() = default;

void CGlyphmendDoc::LogLine(const std::string& text)
{
    // Stored before the listener is called, so a listener that looks at LogLines already finds the
    // line there.
    m_log.push_back(text);
    if (m_listener)
        m_listener(text);
}

void CGlyphmendDoc::ClearLog()
{
    m_log.clear();
}

void CGlyphmendDoc::ClearSymbols()
{
    m_names.clear();
    m_symbols.clear();
}

std::string CGlyphmendDoc::StreamNameForCode(const std::string& code)
{
    // The empty test must come first, as back() needs a character; the cast is needed because
    // std::isdigit is undefined for negative char values.
    if (code.empty() || !std::isdigit(static_cast<unsigned char>(code.back())))
        return code;
    // Only the final digit is split off: "U12" becomes "U1.2", and "1" becomes ".1".
    return code.substr(0, code.size() - 1) + "." + code.back();
}

ConversionOutcome CGlyphmendDoc::ConvertSymbolFiles(const std::vector<std::string>& paths, const std::string& target)
{
    m_files = paths;
    LogLine("CONVERT Dravmont4 SYMBOL FILE...... ");
    ClearSymbols();
    for (const std::string& path : m_files) {
        symbols::COldSymbol reader;
        reader.SetNamePrefix("X");
        auto symbol = std::make_unique<symbols::CEditSymbol>();
        // A refused file stays in m_files without an entry in m_symbols; StoreEntry later skips it
        // for that reason, so it does not fail the run by itself.
        if (!symbols::COldSymbol::IsOldFormatFile(path) || !reader.ReadLibrarySymbol(path, *symbol)) {
            LogLine("***" + path + " is not a QeDravmont4 symbol file." + " ***");
            continue;
        }
        // The stream name is the file name without folder and last extension: "lib/a.sym" gives
        // "a".
        m_names[path] = std::filesystem::path(path).stem().string();
        m_symbols[path] = std::move(symbol);
        LogLine(path + " has been converted.");
    }
    const bool written = WriteSymbolsToLibrary(target, WriteMode::SymbolFiles);
    LogLine(written ? "Converting finished." : "Converting Failed.");
    LogLine("");
    return written ? ConversionOutcome::Finished : ConversionOutcome::Failed;
}

ConversionOutcome CGlyphmendDoc::ConvertLibraryFile(const std::string& path, const std::string& target)
{
    m_files.clear();
    LogLine("CONVERT Dravmont4 LIB FILE...... ");
    if (!symbols::COldSymbol::IsOldFormatFile(path)) {
        ShowMessage(path + " is not Dravmont4 Symbol Lib file.", platform::mb::Ok | platform::mb::IconError);
        LogLine("Converting Failed.");
        LogLine("");
        return ConversionOutcome::NotOldLibrary;
    }
    ClearSymbols();
    symbols::COldSymbol reader;
    // When nothing is read, m_files stays empty too, no entry is stored and the conversion ends as
    // Failed.
    reader.ReadOldLibrary(path, m_symbols);
    for (const auto& entry : m_symbols)
        m_files.push_back(entry.first);
    const bool written = WriteSymbolsToLibrary(target, WriteMode::Library);
    LogLine(written ? "Converting Finished." : "Converting Failed.");
    LogLine("");
    return written ? ConversionOutcome::Finished : ConversionOutcome::Failed;
}

CGlyphmendDoc::StoreResult CGlyphmendDoc::StoreEntry(CQeOleStorage& library, const std::string& entry, WriteMode mode,
                                                     const std::string& target)
{
    // Keeps a file that is its own target from being stored into itself; the two are compared as
    // plain text.
    if (entry == target)
        return StoreResult::Skipped;
    const auto symbol = m_symbols.find(entry);
    if (symbol == m_symbols.end() || !symbol->second)
        return StoreResult::Skipped; // a file that was no old symbol file
    std::string streamName;
    if (mode == WriteMode::SymbolFiles)
        streamName = m_names[entry];
    else
        streamName = StreamNameForCode(entry);
    const std::string shownName = mode == WriteMode::SymbolFiles ? streamName : entry;

    // Has to come before OpenStream, whose STGM_CREATE flag asks for an existing stream to be
    // replaced.
    if (!streamName.empty() && library.StreamExists(streamName)) {
        LogLine(streamName + " is existing stream.");
        return StoreResult::Existing;
    }
    try {
        std::unique_ptr<platform::ByteStream> stream = library.OpenStream(
            "", streamName, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_CREATE, nullptr);
        if (!stream) {
            LogLine("Unable to create the stream " + streamName + ".");
            return StoreResult::Failed;
        }
        symbols::CVersionedArchive ar(*stream, platform::Archive::Store, kArchiveBuffer);
        // Version and transfer flag are set before serialize, since serialize functions choose the
        // layout by them.
        ar.version = kStoredVersion;
        ar.transfer = 0;
        symbol->second->serialize(ar);
        // Closed inside the try block, so that an error while the last buffered bytes are written
        // also counts as a failed save.
        ar.close();
    } catch (const platform::FileError&) {
        ShowMessage("Unable to save symbol.", platform::mb::Ok | platform::mb::IconError);
        return StoreResult::Failed;
    } catch (const platform::ArchiveError&) {
        ShowMessage("Unable to save symbol.", platform::mb::Ok | platform::mb::IconError);
        return StoreResult::Failed;
    }
    LogLine(shownName + " has been saved to " + target + "\\" + streamName);
    return StoreResult::Saved;
}

bool CGlyphmendDoc::WriteSymbolsToLibrary(const std::string& target, WriteMode mode)
{
    // Reset before the target is opened, so a failed open does not leave the count of an earlier
    // run.
    m_savedCount = 0;
    CQeOleStorage library;
    if (!library.Open(target, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE)) {
        ShowMessage("Unable to open library file.", platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    bool anyStored = false;
    bool anyFailed = false;
    for (const std::string& entry : m_files) {
        switch (StoreEntry(library, entry, mode, target)) {
        case StoreResult::Saved:
            ++m_savedCount;
            anyStored = true;
            break;
        // Counts towards success but not towards m_savedCount: a repeated conversion finishes with
        // 0 saved.
        case StoreResult::Existing: anyStored = true; break;
        case StoreResult::Failed: anyFailed = true; break;
        case StoreResult::Skipped: break;
        }
    }
    // The library is written when it is committed: a failed write fails the conversion.
    const bool written = library.Commit();
    library.Close();
    if (mode == WriteMode::SymbolFiles) {
        LogLine("");
        LogLine("========== Warnig ========== ");
        LogLine(std::to_string(m_savedCount) + " symbols have been converted and saved.");
        LogLine("Please check to be sure that is the total number you requested.");
        LogLine("===========================");
        LogLine("");
    }
    // One saved and one skipped entry give true; one saved and one failed give false, although the
    // commit has run; skipped entries alone give false.
    return anyStored && !anyFailed && written;
}

} // namespace symconvert
