// Model lookup in library files, private models and symbol names.
#include "browser/parts/part.h"

#include "browser/parts/part_index.h"
#include "browser/parts/spice_text.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace browser {

namespace {

// Library files are read whole; anything larger is no model library.
constexpr std::size_t kMaxLibrarySize = 256u * 1024u * 1024u;

bool IsNameEnd(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(';
}

// Keys and texts are parallel arrays: texts[i] belongs to keys[i]. An existing key takes the new
// text even if that is empty or kNone; a missing key is added just for a real text and a key of 0
// or more.
void StoreText(int key, std::vector<std::uint32_t>& keys, std::vector<std::string>& texts, const std::string& text)
{
    for (std::size_t i = 0; i < keys.size() && i < texts.size(); ++i)
        if (static_cast<std::int64_t>(keys[i]) == key) {
            texts[i] = text;
            return;
        }
    if (text.empty() || text == kNone || key < 0)
        return;
    // Arrays of unequal length are cut to the shorter one first; otherwise the new key and its
    // text would land at different indexes.
    keys.resize(std::min(keys.size(), texts.size()));
    texts.resize(keys.size());
    keys.push_back(static_cast<std::uint32_t>(key));
    texts.push_back(text);
}

// Returns a pointer into model.values, which a later StoreText on the same model may invalidate by
// growing the array.
const std::string* FindText(int key, const Model& model)
{
    for (std::size_t i = 0; i < model.keys.size() && i < model.values.size(); ++i)
        if (static_cast<std::int64_t>(model.keys[i]) == key)
            return &model.values[i];
    return nullptr;
}

// The next "*****" at or after from that begins a line.
std::size_t NextDelimiterAtLineStart(const std::string& text, std::size_t from)
{
    std::size_t pos = from;
    while ((pos = text.find("*****", pos)) != std::string::npos) {
        if (pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r')
            return pos;
        ++pos;
    }
    return std::string::npos;
}

// Reads a tolerance out of the part number: for letter R and a number that starts with RR, the
// last character picks it, so "RR100d" gives "1%"; for letter C the prefix CC is enough. An empty
// result makes ApplyPartNumberTolerance leave the tolerance as it is.
std::string ToleranceCode(const std::string& partNumber, char letter, bool libraryForm)
{
    if (partNumber.empty())
        return {};
    char up = platform::asciiUpper(letter);
    if (up == 'R' && IsPrefixNoCase("rr", partNumber)) {
        switch (platform::asciiLower(partNumber.back())) {
        case 'a': return "10%";
        case 'b': return "5%";
        case 'c': return "2%";
        case 'd': return "1%";
        case 'e': return libraryForm ? ".5%" : "0.5%";
        default: return {};
        }
    }
    if (up == 'C' && IsPrefixNoCase("cc", partNumber))
        return "10%";
    return {};
}

} // namespace

// Finds the first occurrence of keyword, goes on to the next separator and returns what stands
// before the one after that: "Value" in ".instance Value=10k Type=RES" gives "10k". Empty means no
// keyword or no value.
std::string GetKeywordValue(const std::string& keyword, const std::string& text)
{
    std::size_t at = FindNoCaseFrom(text, keyword);
    if (at == std::string_view::npos)
        return {};
    static const char* const kStops = " =\t,\r\n";
    std::size_t stop = text.find_first_of(kStops, at);
    if (stop == std::string::npos)
        return {};
    std::size_t begin = stop + 1;
    std::size_t end = text.find_first_of(kStops, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Returns the start of the region that holds the entry's ".model" statement, or npos. modelLine
// and entryEnd are offsets into lib, set on success alone; modelField may be filled even when the
// model is then not found.
std::size_t Part::FindLibraryEntry(const std::string& lib, const std::string& entryName, bool headerWithField,
                                   std::size_t& modelLine, std::size_t& entryEnd, std::string& modelField)
{
    modelField.clear();
    if (entryName.empty())
        return std::string::npos;
    std::size_t start = 0;
    std::size_t header = FindNoCaseFrom(lib, ";" + entryName + ";");
    std::size_t fieldAt = std::string::npos;
    // A header is a shortcut: the scan for the model starts there instead of at the top of the
    // file. In ";D1N4148;DX;" the name has 7 characters, so the field starts 9 after the header
    // and reads "DX".
    if (header != std::string_view::npos) {
        start = header;
        fieldAt = header + entryName.size() + 2;
    } else if (headerWithField) {
        header = FindNoCaseFrom(lib, entryName + ";");
        if (header != std::string_view::npos) {
            start = header;
            fieldAt = header + entryName.size() + 1;
        }
    }
    if (headerWithField && fieldAt != std::string::npos) {
        std::size_t end = lib.find_first_of(";\r\n", fieldAt);
        if (end == std::string::npos)
            end = lib.size();
        modelField = lib.substr(fieldAt, std::min<std::size_t>(end - fieldAt, 255));
    }
    std::size_t regionStart = start;
    // The file is walked in regions that end at "*****". Text behind the last delimiter is not
    // searched, and of several ".model" statements in one region the first decides.
    for (;;) {
        std::size_t delimiter = lib.find("*****", regionStart);
        if (delimiter == std::string::npos)
            return std::string::npos;
        std::string_view region(lib.data() + regionStart, delimiter - regionStart);
        std::size_t model = FindNoCaseFrom(region, ".model");
        if (model != std::string_view::npos) {
            std::size_t p = model + 6;
            while (p < region.size() && (region[p] == ' ' || region[p] == '\t'))
                ++p;
            // The name must follow ".model" after one to six blanks and must match as a whole: a
            // search for BC54 passes over ".model BC547" because '7' does not end a name.
            if (p > model + 6 && p - model <= 12 && p + entryName.size() <= region.size() &&
                platform::equalsNoCase(region.substr(p, entryName.size()), entryName) &&
                IsNameEnd(p + entryName.size() < region.size() ? region[p + entryName.size()] : '\0')) {
                modelLine = regionStart + model;
                entryEnd = NextDelimiterAtLineStart(lib, modelLine);
                if (entryEnd == std::string::npos)
                    entryEnd = lib.size();
                return regionStart;
            }
        }
        std::size_t nextLine = lib.find('\n', delimiter);
        if (nextLine == std::string::npos)
            return std::string::npos;
        regionStart = nextLine + 1;
    }
}

void Part::ApplyPartNumberTolerance(bool libraryForm)
{
    std::string code = ToleranceCode(partNumber, letter, libraryForm);
    if (!code.empty())
        SetTolerance(1, kNone, code);
}

// Takes over a found entry: model, use counts, property rows, tolerance and pinout. name must
// already be the entry's model name, because its length is used to step over the name in the
// statement.
void Part::ApplyLibraryEntry(const std::string& lib, std::size_t modelLine, std::size_t entryStart,
                             std::size_t entryEnd, const std::string& modelField, bool libraryReader)
{
    CModel* models = Models();
    std::string entry = lib.substr(entryStart, entryEnd - entryStart);
    // The ".model" statement: its line and its continuation lines.
    std::string statement;
    GetSpiceStatement(std::string_view(lib).substr(modelLine, entryEnd - modelLine), statement, true);
    std::string modelText;
    {
        // Steps over ".model", the blanks and the name: ".model DX D(IS=1n)" has the name at 7 and
        // leaves " D(IS=1n)" for ParseModelText.
        std::size_t p = 6;
        while (p < statement.size() && (statement[p] == ' ' || statement[p] == '\t'))
            ++p;
        p += name.size();
        modelText = p < statement.size() ? statement.substr(p) : std::string();
    }
    std::size_t instanceAt = FindNoCaseFrom(entry, ".instance");
    std::string instanceLine;
    if (instanceAt != std::string_view::npos)
        GetSpiceStatement(std::string_view(entry).substr(instanceAt), instanceLine, true);

    if (models) {
        int index = models->FindModel(name, letter, 0);
        // A model already in the list is shared as it stands; the library text is parsed just for
        // a new one, so values edited since are not overwritten.
        if (index < 0) {
            index = models->FindOrAddModel(name);
            Model* m = models->at(index);
            m->letter = letter;
            m->variant = symbolVariant;
            ParseModelText(modelText, GetModelTable(), *m, &lib);
        }
        // A use moves from the old model to the new one. ChangeModel relies on these counts to
        // tell whether other parts share a model.
        if (index != modelIndex) {
            if (Model* old = GetModel(); old && old->useCount > 0)
                --old->useCount;
            modelIndex = index;
            ++models->at(index)->useCount;
        } else if (libraryReader) {
            ++models->at(index)->useCount;
        }
        if (libraryReader)
            UpdateModelKind();
    }
    SetProperty(0, refDes);
    if (instanceLine.empty()) {
        SetProperty(1, partNumber);
        if (libraryReader || (platform::asciiUpper(letter) != 'C' && platform::asciiUpper(letter) != 'R'))
            SetModelName(name);
    } else {
        std::string value = GetKeywordValue("Value", instanceLine);
        SetProperty(1, value.empty() ? partNumber : value);
        SetProperty(2, partNumber);
        ApplyPartNumberTolerance(libraryReader);
        std::string type = GetKeywordValue("Type", instanceLine);
        if (!type.empty())
            SetProperty(3, type);
        SetModelName(!modelField.empty() && libraryReader ? modelField : name);
    }
    if (document)
        document->ReadPinoutAndSwap(entry, name + ":" + partNumber);
}

// With modelOnly set, the model is filled from the library without ApplyLibraryEntry, so neither
// the use counts nor the value row change here. If the file can't be read or has no such entry,
// the part keeps its state.
void Part::LoadModelFromLibrary(int, int modelOnly)
{
    const std::string path = ExpandInstallPath(libraryPath);
    std::string lib;
    if (!ReadStoredFile(path, lib, kMaxLibrarySize)) {
        if (document)
            document->conversionMessages() +=
                "Failed to open " + path +
                " to read subcircuit model. The file does not exist or the MARRIKSdir environment "
                "variable is not set correctly.\r\n";
        return;
    }
    std::size_t modelLine = 0, entryEnd = 0;
    std::string modelField;
    std::size_t entryStart = FindLibraryEntry(lib, name, true, modelLine, entryEnd, modelField);
    if (entryStart == std::string::npos)
        return;
    if (!modelOnly) {
        ApplyLibraryEntry(lib, modelLine, entryStart, entryEnd, modelField, true);
        return;
    }
    CModel* models = Models();
    if (!models)
        return;
    std::string statement;
    GetSpiceStatement(std::string_view(lib).substr(modelLine, entryEnd - modelLine), statement, true);
    std::size_t p = 6;
    while (p < statement.size() && (statement[p] == ' ' || statement[p] == '\t'))
        ++p;
    p += name.size();
    int index = models->FindOrAddModel(name);
    Model* m = models->at(index);
    m->letter = letter;
    m->variant = symbolVariant;
    ParseModelText(p < statement.size() ? statement.substr(p) : std::string(), GetModelTable(), *m, &lib);
    modelIndex = index;
    std::size_t pin = FindNoCaseFrom(lib, "*pinout", entryStart);
    if (pin != std::string_view::npos) {
        // "*pinout" has 7 characters, and one more steps over the separator. The text runs to the
        // first control character, which includes the line end; bytes above 127 are kept.
        std::size_t b = pin + 8;
        std::size_t e = b;
        while (e < lib.size() && static_cast<unsigned char>(lib[e]) >= 32 && lib[e] != 127)
            ++e;
        if (b < e)
            m->pinout = lib.substr(b, e - b);
    }
}

// Returns 1 when the entry was applied and 0 when the file can't be read or lacks it. Both checks
// come before the first change, so on 0 the part is as it was.
int Part::ApplyDatabaseModel(const std::string& newPartNumber, char, const std::string& entryName,
                             const std::string& entryLibrary)
{
    const std::string path = ExpandInstallPath(entryLibrary);
    std::string lib;
    if (!ReadStoredFile(path, lib, kMaxLibrarySize))
        return 0;
    std::size_t modelLine = 0, entryEnd = 0;
    std::string modelField;
    std::size_t entryStart = FindLibraryEntry(lib, entryName, false, modelLine, entryEnd, modelField);
    if (entryStart == std::string::npos)
        return 0;
    libraryPath = entryLibrary;
    // The part leaves its package while the indexes still say which one it is in; after the reset
    // to -1 that would be lost.
    if (packageIndex >= 0) {
        if (document)
            document->ReleasePartFromPackage(*this);
        packageIndex = instanceIndex = gateIndex = -1;
        for (int i = 1; i < instanceRowCount; ++i)
            if (const char* n = InstanceRow(i).name; n && std::strcmp(n, kRowType) == 0) {
                SetProperty(i, kNone);
                break;
            }
    }
    // Both must be set before the call: ApplyLibraryEntry writes partNumber to the rows and uses
    // name to look up the model and to skip it in the statement.
    partNumber = newPartNumber;
    name = entryName;
    ApplyLibraryEntry(lib, modelLine, entryStart, entryEnd, modelField, false);
    if (document)
        document->SetupNewPart(*this);
    return 1;
}

// text is what follows the model name: a type, then pairs of keyword and value. Known keywords are
// stored under their row number in table. Besides the model this may change the part's
// symbolVariant and tolerances, and the document's list of tolerance lines.
void Part::ParseModelText(const std::string& text, const PartPropertyEntry* table, Model& model,
                          const std::string* libraryText)
{
    std::string clean = CleanSpiceText(text);
    const char* cursor = clean.c_str();
    std::string token;
    ReadNetlistToken(cursor, token, 1);
    if (token.empty())
        return;
    if (modelTypeRow >= 0)
        StoreText(modelTypeRow, model.keys, model.values, token);
    // A type that starts with P, such as PNP or PMOS, selects variant 2; another type keeps the
    // variant the part has.
    if (platform::asciiUpper(token[0]) == 'P')
        symbolVariant = 2;
    model.variant = symbolVariant;
    const int rows = CountTableRows(table);
    int lastMatched = -1;
    std::string value;
    std::string pending;
    for (;;) {
        if (!pending.empty())
            token = std::move(pending), pending.clear();
        else
            ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            break;
        ReadNetlistToken(cursor, value, 1);
        // "tol" qualifies the last known parameter: in "BF 100 tol 10%" the 10% goes to the row of
        // BF. If the value is a name instead, its line is looked up in the library text.
        if (platform::equalsNoCase(token, "tol")) {
            AddLibraryToleranceLine(libraryText, value, true);
            if (lastMatched >= 0)
                SetModelTolerance(lastMatched, kNone, value);
            continue;
        }
        const int match = FindRowNamed(table, rows, token);
        if (match >= 0 && table[match].type == ptype::YesNo && !platform::equalsNoCase(value, "yes") &&
            !platform::equalsNoCase(value, "no")) {
            // A flag stands alone ("LININTERP"): what follows is the next keyword.
            StoreText(match, model.keys, model.values, "yes");
            lastMatched = match;
            pending = value;
            if (pending.empty())
                break;
            continue;
        }
        if (match >= 0) {
            StoreText(match, model.keys, model.values, value);
            lastMatched = match;
        } else if (rows > 0) {
            // Unknown parameters collect in the "USER" row, which does not
            // stand last in every table (the diode's and the transistor's).
            int userRow = rows - 1;
            for (int k = 0; k < rows; ++k)
                if (table[k].name && std::strcmp(table[k].name, kRowUser) == 0) {
                    userRow = k;
                    break;
                }
            // Appends to what the row holds: after "A = 1" an unknown B with value 2 makes it "A =
            // 1 B = 2".
            const std::string* held = FindText(userRow, model);
            std::string user = held && !held->empty() && *held != kNone ? *held + " " : std::string();
            user += token + " = " + value;
            StoreText(userRow, model.keys, model.values, user);
        }
        if (value.empty())
            break;
    }
}

// Edits one model parameter for this part alone: a model that is shared or not private is copied
// first under a name that begins with an underscore, and the edit goes to the copy. Texts that
// change nothing return early, so no copy is made for them.
void Part::ChangeModel(int k, const std::string& text)
{
    // A text that begins with a blank or a control character changes
    // nothing; one that begins with a byte above 127 (a UTF-8 "µ") does.
    if (text.empty() || static_cast<unsigned char>(text[0]) <= 32)
        return;
    const PartPropertyEntry* row = ModelRow(k);
    CModel* models = Models();
    if (!row || !models || k == modelTypeRow)
        return;
    Model* model = GetModel();
    const std::string* current = model ? FindText(k, *model) : nullptr;
    if (current && *current == text)
        return;
    const bool isDefault = row->defaultText && text == row->defaultText;
    // A parameter without an entry already stands for its default, so storing the default or kNone
    // would be no change.
    if (!current && (text == kNone || isDefault))
        return;
    char privateName[64];
    // Letter R and number 5 give "_R5_mod".
    std::snprintf(privateName, sizeof privateName, "_%c%d_mod", letter, refNumber);
    if (!model) {
        int index = models->FindOrAddModel(privateName);
        model = models->at(index);
        ++model->useCount;
        model->letter = letter;
        model->variant = symbolVariant;
        modelIndex = index;
        name = privateName;
        SetModelName(privateName);
    } else if (model->name.empty() || model->name[0] != '_' || model->useCount > 1) {
        // Reached for a model that lacks the underscore or has more than one use. A private model
        // with a single use is edited in place.
        std::string unique = models->MakeUniqueName(privateName);
        platform::messages().show("Model changed to: " + unique, "", platform::mb::Ok);
        if (unique != model->name) {
            if (model->useCount > 0)
                --model->useCount;
            int index = models->CopyModel(modelIndex, unique);
            model = models->at(index);
            ++model->useCount;
            modelIndex = index;
            SetModelName(unique);
        }
    }
    if (!(isDefault && !FindText(k, *model)))
        StoreText(k, model->keys, model->values, text);
    OnModelValueChanged(k);
}

// Puts the tolerance line that the library holds for name into the document's list, once. A value
// such as "10%" doesn't begin with a letter and so names no line. The parameter hides the part's
// own name here.
void Part::AddLibraryToleranceLine(const std::string* libraryText, const std::string& name, bool wholeKeyword)
{
    if (!libraryText || name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return;
    const std::string line = FindToleranceLine(*libraryText, name, wholeKeyword);
    if (!line.empty() && document)
        AddNameIfAbsent(document->toleranceLineList(), line);
}

} // namespace browser
