// Classifying imported model text and appending it to the user library.
#include "browser/exports/model_import.h"

#include "browser/parts/spice_text.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "symbols/box_symbol.h"

#include <cstdio>
#include <filesystem>

namespace browser {

namespace {

// The index of the first line that is not a "+", "*" or blank-CR line;
// text.size() when there is none.
std::size_t FirstStatementLine(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == '+' || text[at] == '*' || text[at] == '\r')) {
        // A comment or continuation line without a line feed is the end of the text, so no
        // statement can follow it. Otherwise the search goes on behind the line feed, which may
        // already be the end.
        const std::size_t lineFeed = text.find('\n', at);
        if (lineFeed == std::string_view::npos)
            return text.size();
        at = lineFeed + 1;
    }
    return at;
}

// The empty token, which marks the end of the statement, is tested first: front() on an empty
// string is undefined, and the counting loop in ClassifySubcircuit relies on this test to stop.
bool IsPinListEnd(const std::string& token)
{
    return token.empty() || token.front() == '{' || StrEqualNoCase(token, std::string("params:"));
}

// Reads the name, then counts tokens up to the end of the pin list: ".subckt AMP in out vcc
// params: G=1" gives the name AMP and 3 pins. The cursor points into statement, which must stay
// unchanged while tokens are read.
ModelTextClass ClassifySubcircuit(std::string_view statementText)
{
    std::string statement;
    GetSpiceStatement(statementText, statement, true);
    const char* cursor = statement.c_str();
    std::string token;
    ReadNetlistToken(cursor, token); // ".subckt"
    ModelTextClass result{ModelTextKind::Subcircuit, {}, 0, {}};
    ReadNetlistToken(cursor, result.name);
    for (ReadNetlistToken(cursor, token); !IsPinListEnd(token); ReadNetlistToken(cursor, token))
        ++result.pinCount;
    return result;
}

ModelTextClass ClassifyModel(std::string_view line)
{
    // Only the first line is read, or the whole text when it has no line feed. It is copied
    // because the token reader walks a C string, while a string_view need not end in a null
    // character. ".model Q1 NPN" gives the name Q1 and the type NPN.
    const std::string statement(line.substr(0, line.find('\n')));
    const char* cursor = statement.c_str();
    std::string token;
    ReadNetlistToken(cursor, token); // ".model"
    ModelTextClass result{ModelTextKind::Model, {}, 0, {}};
    ReadNetlistToken(cursor, result.name);
    ReadNetlistToken(cursor, result.modelType);
    return result;
}

std::string TrimTrailingSpace(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                       text[end - 1] == '\n' || text[end - 1] == '\f' || text[end - 1] == '\v'))
        --end;
    return std::string(text.substr(0, end));
}

} // namespace

ModelTextClass ClassifyModelText(std::string_view text)
{
    // Classification starts at the first statement, but only for the verdict: the entry is later
    // built from the whole text, leading comments included.
    const std::size_t start = FirstStatementLine(text);
    if (start >= text.size())
        return {ModelTextKind::Empty, {}, 0, {}};
    const std::string_view rest = text.substr(start);
    if (IsPrefixNoCase(".subckt", rest))
        return ClassifySubcircuit(rest);
    if (IsPrefixNoCase(".model", rest))
        return ClassifyModel(rest);
    return {ModelTextKind::Unsupported, {}, 0, {}};
}

std::string ModelTextRefusal(ModelTextKind kind)
{
    // Every kind is listed and there is no default, so a compiler can point out a kind added later
    // without a message here.
    switch (kind) {
    case ModelTextKind::Empty: return "No model found";
    case ModelTextKind::Unsupported:
        return "The first SPICE statement that is not a comment \r\nmust be .SUBCKT or .MODEL";
    case ModelTextKind::Model:
    case ModelTextKind::Subcircuit: break;
    }
    return {};
}

std::string ImportedPartType(const ModelTextClass& classified)
{
    static constexpr struct {
        std::string_view modelType;
        std::string_view partType;
    } kTypes[] = {{"NPN", "BJTs NPN"}, {"PNP", "BJTs PNP"},   {"D", "Diodes"},       {"NJF", "JFETs N"},
                  {"PJF", "JFETs P"},  {"NMOS", "MOSFETs N"}, {"PMOS", "MOSFETs P"}, {"VDMOS", "MOSFETs N"},
                  {"R", "Resistors"},  {"C", "Capacitors"},   {"L", "Inductors"}};
    // Decided before the table, since a subcircuit has no model type to look up.
    if (classified.kind == ModelTextKind::Subcircuit)
        return "Subcircuits";
    // The whole word must match, in any case: "npn" gives "BJTs NPN", while "NPNX" falls through
    // to "Imported".
    for (const auto& t : kTypes)
        if (StrEqualNoCase(classified.modelType, std::string(t.modelType)))
            return std::string(t.partType);
    return "Imported";
}

std::string ModelLibraryEntry(const ModelTextClass& classified, std::string_view text)
{
    const char* description = classified.kind == ModelTextKind::Subcircuit ? "imported subcircuit" : "imported model";
    // For an NPN model Q1 the line is "*SRC=Q1;Q1;BJTs NPN;Imported;imported model". Both header
    // lines begin with "*", so FirstStatementLine passes over them if an entry is ever classified
    // again.
    std::string entry = "*SRC=" + classified.name + ";" + classified.name + ";" + ImportedPartType(classified) +
                        ";Imported;" + description + "\r\n";
    if (classified.kind == ModelTextKind::Subcircuit) {
        entry += "*SYM=" + symbols::GenericBoxSymbolName(classified.pinCount) + "\r\n";
    }
    entry.append(text);
    return entry;
}

// Trimming first makes the closing star line follow the last statement directly, whether the text
// ended with no line break or with several.
std::string DirectAppendBlock(std::string_view entry)
{
    return "******\r\n" + TrimTrailingSpace(entry) + "\r\n*******\r\n";
}

// The file is rebuilt in memory as old contents plus block and then written whole. A read that
// throws leaves before the write, so an unreadable library is not replaced by the new block alone.
std::string AppendToLibraryFile(const std::string& libraryPath, std::string_view block)
{
    try {
        // The user's library folder is made on the first import.
        std::error_code folderError;
        // A bare file name has no parent folder and nothing to create. folderError is not
        // examined: a folder that could not be made shows up when the write below fails.
        const std::filesystem::path folder = std::filesystem::path(libraryPath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, folderError);
        std::vector<std::uint8_t> contents;
        std::error_code existsError;
        if (std::filesystem::exists(libraryPath, existsError))
            contents = platform::readWholeFile(libraryPath);
        contents.insert(contents.end(), block.begin(), block.end());
        platform::writeWholeFileAtomic(libraryPath, contents.data(), contents.size());
    } catch (const platform::FileError& error) {
        return "Unable to add the model to the library " + libraryPath + ":\r\n" + error.what();
    }
    return {};
}

ModelImportOutcome ImportModelText(std::string_view text, const std::string& libraryPath,
                                   const ModelImportServices& services)
{
    const ModelTextClass classified = ClassifyModelText(text);
    // The refusal text doubles as the verdict: only an empty one lets the import go on, so a kind
    // without a message counts as accepted.
    if (const std::string refusal = ModelTextRefusal(classified.kind); !refusal.empty()) {
        platform::messages().show(refusal, "", platform::mb::Ok);
        return ModelImportOutcome::Refused;
    }
    return AddLibraryEntry(libraryPath, classified.name, ModelLibraryEntry(classified, text), services);
}

// The library manager gets the bare entry; the star lines are added only for the direct append.
// The steps after that depend on their order: the rebuild must come after the append to find the
// new model, and a failed append ends the import before the rebuild and the editor.
ModelImportOutcome AddLibraryEntry(const std::string& libraryPath, const std::string& name, const std::string& entry,
                                   const ModelImportServices& services)
{
    // Each service may be left unset, and calling an empty std::function throws, hence the test
    // before each call.
    if (services.startLibraryManager && services.startLibraryManager(libraryPath, name, entry))
        return ModelImportOutcome::HandedOver;
    platform::messages().show("Please update your library and run the Catalux utility.\r\nMake sure this appended "
                              "model in NOT duplicated!",
                              "", platform::mb::Ok);
    if (const std::string failure = AppendToLibraryFile(libraryPath, DirectAppendBlock(entry)); !failure.empty()) {
        platform::messages().show(failure, "", platform::mb::IconError);
        return ModelImportOutcome::AppendFailed;
    }
    // Only Failed is reported; NotInstalled passes silently. In both cases the outcome stays
    // Appended, because the model is in the library file.
    if (services.rebuildPartDatabase && services.rebuildPartDatabase() == PartDatabaseRebuild::Failed)
        platform::messages().show(RebuildFailedMessage(), "", platform::mb::IconWarning);
    if (services.openInEditor)
        services.openInEditor(libraryPath, name);
    return ModelImportOutcome::Appended;
}

} // namespace browser
