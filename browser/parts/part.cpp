/*
 * Builds a part's parameter, model entry and label texts from its sparse value lists and its
 * class's static property tables, and gives the virtual operations their base behaviour. InitPart
 * has to run first: its instance row count is the border between instance indexes (below it) and
 * model indexes (count plus model row). GetParamText and GetModelEntryText pass a value through an
 * open page or a run substitution before formatting it; SetRefDes rebuilds the label from the rows
 * LabelKeys picks. A missing value reads as kUnknown. The document functions at the end number,
 * hold and look up parts.
 */
#include "browser/parts/part.h"

#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace browser {

namespace {

// A string object that lives as long as the program, because the lookups return references and
// need something to refer to when a key is missing.
const std::string kUnknownText = kUnknown;

const PartPropertyEntry kEndRow{nullptr, 0, 0, nullptr};

// A row name up to the first of the stop characters (all of it when none
// is there).
std::string_view NameBefore(const char* name, std::string_view stops) noexcept
{
    // The end row has a null name, and a string_view must not be built from a null pointer.
    if (!name)
        return {};
    std::string_view s(name);
    std::size_t at = s.find_first_of(stops);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

// A class's label key list as a document begins it.
std::vector<std::uint32_t> FirstClassKeys(const Part::SharedKeyList& list, const std::string& savedTemplate)
{
    // Key 0 is the name and key 1 the value. The template then overwrites from the start: "4\t"
    // turns {0, 1} into {4, 1}, and "0\t3\t5\t" makes it {0, 3, 5}.
    std::vector<std::uint32_t> keys = list.nameOnly ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{0, 1};
    ApplyLabelTemplate(keys, savedTemplate);
    return keys;
}

} // namespace

std::string LabelTemplateEntry(const Part& part)
{
    return "Tmpl_" + std::string(part.runtimeClass().name());
}

void ApplyLabelTemplate(std::vector<std::uint32_t>& keys, const std::string& savedTemplate)
{
    // Fields end with a tab, so text after the last tab is ignored and a template without a tab
    // changes nothing.
    const std::size_t lastTab = savedTemplate.rfind('\t');
    if (lastTab == std::string::npos)
        return;
    std::size_t pos = 0;
    std::size_t position = 0;
    while (pos <= lastTab) {
        const std::size_t tab = savedTemplate.find('\t', pos);
        const std::string field = savedTemplate.substr(pos, tab - pos);
        if (field.empty())
            break;
        char* end = nullptr;
        const long v = std::strtol(field.c_str(), &end, 10);
        // A field without leading digits or out of range does not advance position, so the next
        // good field takes its place: "3\tx\t7\t" gives 3 and 7 side by side.
        if (end != field.c_str() && v >= 0 && v < 0x10000) {
            if (keys.size() <= position)
                keys.resize(position + 1);
            keys[position] = static_cast<std::uint32_t>(v);
            ++position;
        }
        pos = tab + 1;
    }
}

// ---- table helpers --------------------------------------------------------

int CountTableRows(const PartPropertyEntry* table) noexcept
{
    if (!table)
        return 0;
    int n = 0;
    // The table must close with an end row; nothing else stops this count.
    while (!IsEndRow(table[n]))
        ++n;
    return n;
}

std::string_view RowKeyword(const char* name) noexcept
{
    // Stops at a bracket as well as at a blank or tab, so both "W [m]" and "W(m)" give "W".
    return NameBefore(name, " \t([{");
}

std::string_view RowNameToBlank(const char* name) noexcept
{
    return NameBefore(name, " ");
}

int FindRowNamed(const PartPropertyEntry* table, int rows, std::string_view keyword) noexcept
{
    // A null table finds nothing, and rows must not exceed the table's real count. The first match
    // wins when two rows share a name.
    for (int i = 0; table && i < rows; ++i)
        if (platform::equalsNoCase(RowNameToBlank(table[i].name), keyword))
            return i;
    return -1;
}

bool IsUnsetValue(const std::string& text) noexcept
{
    return text.empty() || text == std::string_view(kNone) || text == std::string_view(kUnknown);
}

// ---- construction ---------------------------------------------------------

KORVALEN_IMPLEMENT_SERIAL(Part, platform::Object, 3)

Part::Part()
{
    sheetTitle = " Properties";
}

Part::~Part() = default;

// Uses the virtual table getters. Called from a constructor, these resolve to the class being
// constructed, so the call belongs in the class that supplies the tables, not in Part's own
// constructor.
void Part::InitPart(const std::string& displayName)
{
    sheetTitle = displayName + " Properties";
    const PartPropertyEntry* table = GetInstanceTable();
    instanceRowCount = CountTableRows(table);
    // One past the last row means that the class has no model name row; SetModelName tests for
    // this.
    modelNameRow = instanceRowCount;
    for (int i = 0; i < instanceRowCount; ++i)
        if (table[i].type == ptype::ModelName) {
            modelNameRow = i;
            break;
        }
    if (const PartPropertyEntry* model = GetModelTable()) {
        int m = CountTableRows(model);
        for (int k = 0; k < m; ++k)
            if (model[k].name && std::strcmp(model[k].name, kRowType) == 0) {
                modelTypeRow = k;
                // A type text set before this call is kept; the table's default just fills an
                // empty one.
                if (modelTypeText.empty() && model[k].defaultText)
                    modelTypeText = model[k].defaultText;
                break;
            }
    }
}

void Part::InitElement(const char* displayName, char elementLetter, std::int32_t typeCode)
{
    letter = elementLetter;
    referencePrefix.assign(1, elementLetter);
    InitPart(displayName);
    partTypeCode = typeCode;
}

// Unlike SetRefDes, this takes refNumber as it stands and asks the document for no new one: letter
// R with number 3 gives "R3".
void Part::TakeLabelCaption(const std::string& caption)
{
    if (!caption.empty())
        refDes = caption;
    else if (refDes.empty())
        refDes = std::string(1, letter) + std::to_string(refNumber);
}

const PartPropertyEntry& Part::InstanceRow(int index) const
{
    // Outside the table the caller gets a shared end row, so mode and type can be read without a
    // null check, but name and defaultText may be null.
    const PartPropertyEntry* table = GetInstanceTable();
    if (!table || index < 0 || index >= instanceRowCount)
        return kEndRow;
    return table[index];
}

const PartPropertyEntry* Part::ModelRow(int k) const
{
    const PartPropertyEntry* table = GetModelTable();
    if (!table || k < 0 || k >= CountTableRows(table))
        return nullptr;
    return &table[k];
}

int Part::ModelRowCount() const
{
    return CountTableRows(GetModelTable());
}

// ---- virtual operations with base behaviour -------------------------------

std::string Part::MapNodeName(const std::string& node)
{
    return node;
}

void Part::MakeSymbolName()
{
    std::string path = GetInstallDir();
    // Drops a closing backslash so that the joined path has no double one. For letter R and
    // variant 2 the path ends in "\dv\symlib.sym\r.2"; a variant outside 1 to 9 adds no suffix.
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    path += "\\dv\\symlib.sym\\";
    path += platform::asciiLower(letter);
    if (symbolVariant > 0 && symbolVariant <= 9) {
        path += '.';
        path += static_cast<char>('0' + symbolVariant);
    }
    symbolPath = path;
}

int Part::GetNextNode(std::string& family, std::string& node, int after)
{
    const PartPropertyEntry* table = GetInstanceTable();
    // Start a walk with after = -1 and pass the returned row back in to get the next node; -1 ends
    // the walk.
    for (int i = std::max(after + 1, 0); i < instanceRowCount; ++i)
        if (IsNodeMode(table[i].mode)) {
            node = GetProperty(i);
            family = "ANALOG";
            return i;
        }
    return -1;
}

int Part::GetExtraName(std::string&, int)
{
    return 0;
}
const PartPropertyEntry* Part::GetInstanceTable() const
{
    return nullptr;
}
const PartPropertyEntry* Part::GetModelTable() const
{
    return nullptr;
}
std::vector<std::uint32_t>* Part::GetClassKeys() const
{
    const SharedKeyList list = ClassKeyList();
    if (!list.sharedBy || !document)
        return nullptr;
    // The list is made once per sharing class in a document, and the profile is read just then.
    // The caller gets a pointer to the shared list itself, so a change through it shows in the
    // labels of the other parts that use it.
    auto [entry, made] = document->classKeyLists().try_emplace(list.sharedBy);
    if (made)
        entry->second = FirstClassKeys(list, document->ReadPreferencesProfile(LabelTemplateEntry(*this)));
    return &entry->second;
}

Part::SharedKeyList Part::ClassKeyList() const
{
    return {};
}

const std::string& Part::GetProperty(int key, const ValueList& list) const
{
    // Compared in 64 bits so that a negative key cannot match a large unsigned one: -1 stays
    // different from a stored 4294967295. The loop stops at the shorter list if the two differ in
    // length.
    for (std::size_t i = 0; i < list.keys.size() && i < list.texts.size(); ++i)
        if (static_cast<std::int64_t>(list.keys[i]) == key)
            return list.texts[i];
    return kUnknownText;
}

std::string Part::GetUnitsText(int, const ValueList&) const
{
    return {};
}

void Part::SetProperty(int key, ValueList& list, const std::string& text)
{
    // An existing entry takes any text, even an empty one, and keeps its position.
    for (std::size_t i = 0; i < list.keys.size() && i < list.texts.size(); ++i)
        if (static_cast<std::int64_t>(list.keys[i]) == key) {
            list.texts[i] = text;
            return;
        }
    // An absent key with nothing to say gets no entry, which keeps the list sparse.
    if (text.empty() || text == kNone || key < 0)
        return;
    // Both lists are cut to the shorter length first, so that the new key and its text land at the
    // same position. With 3 keys and 2 texts, the third key is dropped and the new pair goes to
    // position 2.
    list.keys.resize(std::min(list.keys.size(), list.texts.size()));
    list.texts.resize(list.keys.size());
    list.keys.push_back(static_cast<std::uint32_t>(key));
    list.texts.push_back(text);
}

void Part::InitFailureModes()
{
    faultsOn = 0;
}
void Part::UpdateModelKind() {}

int Part::DoLabel(const std::string& caption)
{
    // Tested before anything is changed, so a refused call leaves the name and the page pointers
    // as they were.
    if (SheetServiceBusy())
        return PartSheetService::kRefusedWhileOpen;
    TakeLabelCaption(caption);
    SetProperty(0, refDes);
    activePage = nullptr;
    static const char partModelLetters[] = "CDJLMQR";
    // The test for 0 is needed because strchr also finds the string's closing null character.
    bool partModel = letter != 0 && std::strchr(partModelLetters, letter) != nullptr;
    bool tolerance = letter != 'Y';
    bool failure = letter != 'Y' && std::strchr("EFGH", letter) == nullptr;
    // Without a sheet service the answer is 2, Cancel, though the caption has already been taken
    // as the name.
    int result = 2;
    if (PartSheetService* service = Sheets())
        result = service->RunPartSheet(*this, sheetTitle, partModel, tolerance, failure);
    // With labelPage null again, GetParamText and GetModelEntryText read the stored values, not an
    // edit list.
    labelPage = partModelPage = tolerancePage = failurePage = nullptr;
    return result;
}

int Part::EditSpecial(std::string&, int)
{
    return 0;
}
void Part::GetProbeText(std::string& text, int, int, ProbeSaveList*)
{
    text.clear();
}

void Part::SetModelName(const std::string& modelName)
{
    if (modelNameRow < instanceRowCount)
        SetProperty(modelNameRow, modelName);
}

void Part::OnModelLevelChanged() {}
void Part::OnModelValueChanged(int) {}
const platform::RuntimeClass* Part::GetStaticRow(int) const
{
    return nullptr;
}

int Part::SetRefDesText(const std::string& text, int prefix)
{
    // Sets the name and row 0 together but does not rebuild the label or tell the document, as
    // SetRefDes does.
    refDes = prefix ? referencePrefix + text : text;
    SetProperty(0, refDes);
    return 1;
}

// ---- property texts --------------------------------------------------------

Model* Part::GetModel() const
{
    CModel* models = Models();
    return models ? models->at(modelIndex) : nullptr;
}

namespace {

const std::string& LookupText(int key, const std::vector<std::uint32_t>& keys, const std::vector<std::string>& texts)
{
    for (std::size_t i = 0; i < keys.size() && i < texts.size(); ++i)
        if (static_cast<std::int64_t>(keys[i]) == key)
            return texts[i];
    return kUnknownText;
}

bool IsYes(const std::string& text)
{
    return platform::equalsNoCase(text, "yes");
}

} // namespace

std::string Part::GetModelParamValue(int modelRow) const
{
    // modelRow counts from 0 within the model table. With a linked record the record alone
    // answers; modelTypeText stands in for the type row when there is none.
    if (const Model* model = GetModel())
        return LookupText(modelRow, model->keys, model->values);
    // modelTypeRow is -1 for a class without a type row, so a modelRow of -1 would match it
    // without the second test.
    if (modelRow == modelTypeRow && modelRow >= 0)
        return modelTypeText;
    return kUnknownText;
}

std::string Part::GetModelParamText(int modelRow) const
{
    std::string value = GetModelParamValue(modelRow);
    if (value != kUnknown)
        return value;
    // Fallbacks for a value the record lacks: the part's own type text for the type row, then the
    // table's default, then "unknown".
    if (modelRow == modelTypeRow && modelRow >= 0)
        return modelTypeText;
    const PartPropertyEntry* row = ModelRow(modelRow);
    return row && row->defaultText ? row->defaultText : value;
}

std::string Part::PrefixElementLetter(const std::string& text) const
{
    // For letter R, "1" becomes "R1" and "load" becomes "Rload", while "r5" stays as it is.
    if (text.empty() || letter == 0 || platform::asciiLower(text[0]) == platform::asciiLower(letter))
        return text;
    return std::string(1, letter) + text;
}

// Form 0 gives the netlist form, keyword and value, or an empty text when the row writes nothing;
// other forms give the value without these tests. Separator 0 puts a blank before the text, 1 a
// blank after it. A number row "W [m]" holding "10u" gives " W=10u" for form 0 and separator 0.
std::string Part::GetParamText(int index, int form, int separator)
{
    const PartPropertyEntry& row = InstanceRow(index);
    std::string value;
    // The label page's edit list comes before the stored value, so a preview shows edits not yet
    // saved.
    if (!(labelPage && labelPage->EditListText(index, value)))
        value = GetProperty(index);
    if (value == std::string_view(kRowParamHeading))
        value = kNone;
    FlattenLineBreaksInPlace(value);
    // An active page's rewrite takes the place of the run substitution; the two are not combined.
    // The tests below see the resulting text, so a row counts as unset by its value after this
    // step.
    if (activePage)
        activePage->RewriteValue(index, value);
    else if (!ExemptFromRuns(index))
        ApplyRunSubstitution(value, index);

    std::string keyword;
    if (form == 0) {
        if (IsUnsetValue(value))
            return {};
        if (row.mode != pmode::Instance && row.mode != pmode::ModelParam)
            return {};
        const char* rowName = row.name ? row.name : "";
        bool isOff = row.type == ptype::Flag && platform::equalsNoCase(rowName, "off");
        // These rows are switches: "yes" writes the bare row name and another value writes
        // nothing.
        if (row.type == ptype::YesNo || isOff) {
            if (!IsYes(value))
                return {};
            value = rowName;
        } else if (row.type != ptype::Text && row.type != ptype::Text5 && row.type != ptype::Special &&
                   row.type != ptype::TextLt && row.type != ptype::Number) {
            return {};
        } else if (platform::equalsNoCase(rowName, "area") && letter != 'A') {
        } else if (platform::equalsNoCase(rowName, kRowValue)) {
        } else {
            // The two empty branches above leave the keyword out, so an area of 2 is written as
            // "2", but as "area=2" for letter A.
            std::string_view kw = RowKeyword(rowName);
            // A DC value that already begins with "v=" or "i=" goes out as it is; a keyword would
            // put a second equals sign before the expression.
            bool bareDc =
                platform::equalsNoCase(kw, "DC") && (IsPrefixNoCase("v=", value) || IsPrefixNoCase("i=", value));
            if (!bareDc) {
                keyword.assign(kw);
                keyword += '=';
            }
        }
    }
    if (index == 0 && letter != 'Y')
        value = PrefixElementLetter(value);
    std::string result;
    result.reserve(keyword.size() + value.size() + 2);
    if (separator == 0)
        result += ' ';
    result += keyword;
    result += value;
    if (separator == 1)
        result += ' ';
    return result;
}

std::string Part::GetModelEntryText(int index)
{
    // index is in the part's combined numbering: with 6 instance rows, index 8 is model row 2. The
    // page and run calls below take the combined index, the model lookup takes k.
    int k = index - instanceRowCount;
    const PartPropertyEntry* row = ModelRow(k);
    if (!row || row->mode == pmode::Separator)
        return {};
    std::string value;
    if (!(labelPage && labelPage->EditListText(index, value)))
        value = GetModelParamValue(k);
    FlattenLineBreaksInPlace(value);
    if (activePage)
        activePage->RewriteValue(index, value);
    else if (!ExemptFromRuns(index))
        ApplyRunSubstitution(value, index);
    if (IsUnsetValue(value))
        return {};
    const char* rowName = row->name ? row->name : "";
    std::string keyword;
    bool isOff = row->type == ptype::Flag && platform::equalsNoCase(rowName, "off");
    if (row->type == ptype::YesNo || isOff) {
        if (!IsYes(value))
            return {};
        value = rowName;
    } else if (row->type != ptype::Text && row->type != ptype::Text5 && row->type != ptype::Special &&
               row->type != ptype::TextLt && row->type != ptype::Number) {
        return {};
    } else if (std::strcmp(rowName, kRowType) == 0 || std::strcmp(rowName, kRowUser) == 0 ||
               platform::equalsNoCase(rowName, kRowValue) ||
               (platform::equalsNoCase(rowName, "area") && letter != 'A')) {
    } else {
        // Type, user, value and (except for letter A) area rows skip this and are written without
        // a keyword. The text returned starts with a blank, so entries can be appended to one
        // another.
        keyword.assign(RowKeyword(rowName));
        keyword += '=';
    }
    return " " + keyword + value;
}

int Part::GetNodeRow(int ordinal) const
{
    const PartPropertyEntry* table = GetInstanceTable();
    int seen = 0;
    // ordinal counts from 1. With fewer node rows the result is instanceRowCount, for which
    // InstanceRow gives the end row.
    for (int i = 0; i < instanceRowCount; ++i)
        if (IsNodeMode(table[i].mode) && ++seen == ordinal)
            return i;
    return instanceRowCount;
}

std::vector<std::uint32_t> Part::LabelKeys() const
{
    if (!labelKeys.empty())
        return labelKeys;
    if (const std::vector<std::uint32_t>* keys = GetClassKeys())
        return *keys;
    const SharedKeyList list = ClassKeyList();
    // A part in a document gets here when its class shares no list. Outside a document the list is
    // worked out afresh on each call, since there is nowhere to keep it.
    if (document || !list.sharedBy)
        return {};
    return FirstClassKeys(list, ReadEditorPreferences(LabelTemplateEntry(*this)));
}

void Part::SetRefDes(const std::string& text)
{
    // An empty text keeps the present name, so calling with "" rebuilds the label. A part with
    // neither name nor number takes the document's next free number, or 1 without a document.
    if (!text.empty()) {
        refDes = text;
    } else if (refDes.empty()) {
        if (refNumber < 1 && document)
            refNumber = document->NextRefNumber(letter);
        if (refNumber < 1)
            refNumber = 1;
        refDes = std::string(1, letter) + std::to_string(refNumber);
    }
    // During this call refDes holds the new name while row 0 still has its earlier text.
    if (document)
        document->ReferenceChanged(*this);
    SetProperty(0, refDes);

    // Mode 1 puts the entries on one line with blanks between them. Mode 2 puts the first entry in
    // label and the rest in labelComment; the other modes leave labelComment untouched.
    const char* sep = labelMode == 1 ? " " : "\r\n";
    label.clear();
    if (labelMode == 2)
        labelComment.clear();
    // Rows below this index show their value without a name: rows 0 to 3 for K, rows 0 and 1 for
    // other letters.
    const int firstNamed = letter == 'K' ? 4 : 2;
    const int modelRows = ModelRowCount();
    bool first = true;
    for (std::uint32_t key : LabelKeys()) {
        const int index = static_cast<int>(key);
        // Skipped before first is cleared, so in mode 2 an unusable key does not use up the
        // label's one entry.
        if (index < 0 || index >= instanceRowCount + modelRows)
            continue; // a template naming a row this class does not have
        bool toLabel = labelMode != 2 || first;
        first = false;
        std::string entry;
        if (index < instanceRowCount) {
            const PartPropertyEntry& row = InstanceRow(index);
            std::string rowName = row.name ? row.name : "";
            if (row.mode == pmode::Output && toLabel)
                rowName = std::string(RowNameToBlank(row.name));
            const std::string& stored = GetProperty(index);
            if (toLabel) {
                // The label falls back on the table's default, while the comment branch below
                // shows the stored text as it is, "unknown" included.
                std::string value = stored != kUnknown ? stored : (row.defaultText ? row.defaultText : "");
                std::string units = index > 10 ? GetUnitsText(index, instanceValues) : std::string();
                // A units text replaces the whole entry, row name included.
                if (!units.empty()) {
                    entry = units;
                } else {
                    if (value == kNone)
                        value = kUnknown;
                    if (index >= firstNamed)
                        entry = rowName + " = ";
                    entry += value;
                }
            } else {
                if (index >= firstNamed)
                    entry = rowName + " = ";
                entry += stored;
            }
        } else {
            int k = index - instanceRowCount;
            const PartPropertyEntry* row = ModelRow(k);
            entry = std::string(row && row->name ? row->name : "") + " = " +
                    (toLabel ? GetModelParamText(k) : GetModelParamValue(k));
        }
        // Breaks inside a value are flattened so that sep alone divides the entries.
        entry = FlattenLineBreaks(entry);
        if (toLabel)
            label += entry + sep;
        else
            labelComment += entry + sep;
    }
}

// ---- document services ------------------------------------------------------

int PartDocument::NextRefNumber(char partLetter) const
{
    // Finds the lowest free number from 1 up: with 1, 2 and 4 in use the answer is 3. Deleted
    // parts give their numbers back, and letters match in either case.
    std::set<int> used;
    for (int i = 0; i < partCount(); ++i) {
        const Part* p = partAt(i);
        if (p && p->deletedState == 0 && platform::asciiUpper(p->letter) == platform::asciiUpper(partLetter))
            used.insert(p->refNumber);
    }
    int n = 1;
    while (used.count(n))
        ++n;
    return n;
}

int PartDocument::ReadPinoutAndSwap(const std::string&, const std::string&)
{
    return 0;
}
void PartDocument::SetupNewPart(Part&) {}
void PartDocument::ReleasePartFromPackage(Part& part)
{
    // Clears the part's own three indexes together; -1 stands for no link.
    part.packageIndex = -1;
    part.instanceIndex = -1;
    part.gateIndex = -1;
}
void PartDocument::ReferenceChanged(Part&) {}
void PartDocument::PartNumberEdited(Part&, int, const std::string&) {}
void PartDocument::DesignatorApplied(Part&, bool) {}
void PartDocument::JoinComponentOfType(Part&, const std::string&) {}
void PartDocument::RedrawPartWithSymbol(Part&) {}
void PartDocument::OnOptimizeValueChanged(Part&, int, const std::string&) {}
void PartDocument::SetDirty() {}

Part* BasicPartDocument::partAt(int index) const
{
    return index >= 0 && index < partCount() ? parts[static_cast<std::size_t>(index)].get() : nullptr;
}

int BasicPartDocument::ReadPinoutAndSwap(const std::string& entry, const std::string& key)
{
    // The key is recorded even when the entry has no "*pinout " text and the answer is 0.
    pinoutKeys.push_back(key);
    return FindNoCaseFrom(entry, "*pinout ") != std::string_view::npos ? 1 : 0;
}

Part& BasicPartDocument::Add(std::unique_ptr<Part> part)
{
    part->document = this;
    // Taken before the push, so the id equals the part's position in the list. The part must not
    // be null.
    part->partId = partCount();
    parts.push_back(std::move(part));
    return *parts.back();
}

} // namespace browser
