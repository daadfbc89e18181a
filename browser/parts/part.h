// Part: the base class of every schematic part of the browser library, one
// subclass per SPICE element letter. A part keeps its property values in
// sparse key/text lists keyed by the rows of its class's static property
// tables (instance rows 0..n-1, then model rows n+k), links to a shared model
// record by index, and carries tolerance, sweep and optimisation values and
// failure modes. The base does the storing (part_archive.cpp), the netlist
// text and its parsing (part_netlist.cpp), the library lookup
// (part_library.cpp) and the run substitutions (part_runs.cpp).
#pragma once

#include "browser/parts/failure.h"
#include "browser/parts/model.h"
#include "browser/parts/part_document.h"
#include "browser/parts/part_property_table.h"
#include "browser/parts/part_type_codes.h"
#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser {

// A sparse value list: keys and texts at the same positions. Pair lists
// (tolerances, sweeps) keep two texts per key, at 2i and 2i+1.
struct ValueList {
    std::vector<std::uint32_t> keys;
    std::vector<std::string> texts;
    bool empty() const noexcept { return keys.empty(); }
    void clear()
    {
        keys.clear();
        texts.clear();
    }
};

// Run kinds of the substitution step. The kinds from FirstFailureMode to
// LastFailureMode are the failure modes of a fault run; the kinds of the
// other runs follow them.
namespace runkind {
constexpr int Plain = 0;
constexpr int FirstFailureMode = 1;
constexpr int LastFailureMode = 32;
constexpr int Tolerance = 33;
constexpr int Sweep = 34;
constexpr int Optimizer = 35;
constexpr int Template = 36;
constexpr int Default = 37;
} // namespace runkind

class Part;
class xSubckt;
class xSubAssy;

// The save list of a simulation run (the run's template implements it):
// test points add the vectors they read.
class ProbeSaveList {
public:
    virtual ~ProbeSaveList() = default;
    virtual void AddSaveVector(const std::string& vector) = 0;
};

// A property page of a part's sheet (label, part/model, tolerance, failure)
// as the part sees it while the sheet is open; the browser's pages implement
// it. The page that shows a netlist preview of the part is the part's active
// page.
class PartPreviewPage {
public:
    enum class Kind { Label, PartModel, Tolerance, Failure };
    virtual ~PartPreviewPage() = default;
    virtual Kind kind() const = 0;
    // Label page: the text of a property from its edit list, when it has one.
    virtual bool EditListText(int, std::string&) const { return false; }
    // A previewing page may rewrite a property's text.
    virtual void RewriteValue(int, std::string&) {}
    // Tolerance page: whether the preview includes the model text, its run
    // kind (runkind::Tolerance, Sweep, Optimizer or Plain) and its own lines.
    virtual bool IncludeModelText() const { return false; }
    virtual int RunKind() const { return 0; }
    virtual std::string ToleranceLines() const { return {}; }
    // Label page: writes a text into the value column of a row.
    virtual void SetCellValue(const std::string&, int) {}
    // Failure page: the kind name of the item of mode n for a key; whether a
    // mode is selected; a record of mode n with the page's unsaved texts.
    virtual bool FailureItemKind(int, int, std::string&) const { return false; }
    virtual bool HasCurrentMode() const { return false; }
    virtual bool FillFailure(int, Failure&) const { return false; }
};

// Runs the property sheets of parts (the browser's user interface). Without
// a service the sheets answer Cancel (2).
class PartSheetService {
public:
    // A sheet's result when it was not run: another sheet of the service is
    // open (its run, or its teardown, has not ended).
    static constexpr int kRefusedWhileOpen = -1;

    virtual ~PartSheetService() = default;
    // Whether a sheet of this service is open: another is refused until then.
    virtual bool SheetOpen() const { return false; }
    // The part's property sheet with the given pages; returns its result.
    virtual int RunPartSheet(Part& part, const std::string& title, bool partModelPage, bool tolerancePage,
                             bool failurePage) = 0;
    // The "Transient Generators" sheet opened on page position activePage
    // (PULSE 0, SIN 1, SFFM 2, EXP 3, PWL 4, File 5) with the current
    // generator text. Returns the dialog id of the page whose OK ended it
    // (pageText: that page's text), 1035 for Delete or 2 for Cancel.
    virtual int RunGeneratorSheet(Part& part, int activePage, const std::string& generatorText,
                                  std::string& pageText) = 0;
    // The "Edit Subcircuit" dialog: the library listing, the private copy,
    // their two ".SUBCKT" headers and whether the part uses the private
    // copy. OK (1) leaves the edited texts and the flag in the fields.
    struct EditSubcktFields {
        std::string libraryText;
        std::string privateText;
        std::string libraryHeader;
        std::string privateHeader;
        bool usePrivate = false;
    };
    virtual int RunEditSubckt(Part&, EditSubcktFields&) { return 2; }
};

class alignas(64) Part : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Part)
public:
    Part();
    ~Part() override;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    void serialize(platform::Archive& ar) override;

    // ---- operations the element classes override ----
    virtual std::string MapNodeName(const std::string& node);
    virtual void LoadModelFromLibrary(int unused, int modelOnly);
    virtual void ParseModelText(const std::string& text, const PartPropertyEntry* table, Model& model,
                                const std::string* libraryText);
    virtual void MakeSymbolName();
    virtual int GetNextNode(std::string& family, std::string& node, int after);
    virtual int GetExtraName(std::string& text, int number);
    virtual const PartPropertyEntry* GetInstanceTable() const;
    virtual const PartPropertyEntry* GetModelTable() const;
    // The part as a subcircuit instance or as a sub-assembly, or null. The
    // walks over every part ask this of each; a virtual call answers it for
    // far less than a cast through the class tree.
    virtual xSubckt* AsSubcircuit() noexcept { return nullptr; }
    virtual xSubAssy* AsSubAssembly() noexcept { return nullptr; }
    // The label key list the part's class shares in the part's document; null
    // outside a document and for classes without one. A document makes a
    // class's list when a part first asks: the class's first keys,
    // overwritten by the "Tmpl_<class>" template of the document's profile
    // (of the class of the part that asked).
    virtual std::vector<std::uint32_t>* GetClassKeys() const;
    // Which label key list the parts of a class share in a document.
    struct SharedKeyList {
        // The class whose parts share the list; null: the class has none.
        const platform::RuntimeClass* sharedBy = nullptr;
        // The list begins with the name alone, else with name and value.
        bool nameOnly = false;
    };
    virtual SharedKeyList ClassKeyList() const;
    virtual const std::string& GetProperty(int key, const ValueList& list) const;
    virtual std::string GetUnitsText(int selector, const ValueList& list) const;
    virtual void SetProperty(int key, ValueList& list, const std::string& text);
    virtual void InitFailureModes();
    virtual void UpdateModelKind();
    virtual int DoLabel(const std::string& caption);
    virtual int EditSpecial(std::string& text, int row);
    virtual void GetProbeText(std::string& text, int kind, int further, ProbeSaveList* saveTemplate);
    virtual void GetNetlistText(std::string& out, int runIndex);
    virtual void ParseNetlistEntry(std::string& netlist, std::string& modelText);
    // The ".model" statement of a code-model part (letter A), found by the
    // model name of its element statement or by the part's name, is cut out
    // of the netlist and model texts and read into the part.
    void ParseCodeModelEntry(const std::string& statement, std::string& netlist, std::string& modelText);
    virtual void ParseInstanceLine(const std::string& statement, int count, std::string& modelText);
    virtual std::string GetSaveText();
    // False when GetSaveText cannot hold a parenthesis (no vector name)
    // and writing it would change nothing, so a caller looking for vector
    // names may leave it unwritten.
    bool SaveTextMayNameVectors() const;
    virtual void SetModelName(const std::string& name);
    virtual int SetNodes(const std::vector<std::string>& nodes, int extra);
    virtual void OnModelLevelChanged();
    virtual const platform::RuntimeClass* GetStaticRow(int drawingVersion) const;
    virtual int SetRefDesText(const std::string& text, int prefix);

    // Called after the part-model page changed a value of the part's model
    // (the MOSFET follows a new "Level" there).
    virtual void OnModelValueChanged(int modelRow);

    // ---- properties and labels (part.cpp) ----
    void InitPart(const std::string& displayName);
    const std::string& GetProperty(int key) const { return GetProperty(key, instanceValues); }
    void SetProperty(int key, const std::string& text) { SetProperty(key, instanceValues, text); }
    const PartPropertyEntry& InstanceRow(int index) const;
    const PartPropertyEntry* ModelRow(int k) const; // null outside the table
    int ModelRowCount() const;
    std::string GetModelParamValue(int modelRow) const;
    std::string GetModelParamText(int modelRow) const;
    std::string GetParamText(int index, int form, int separator);
    std::string GetModelEntryText(int index);
    std::string PrefixElementLetter(const std::string& text) const;
    void SetRefDes(const std::string& text);
    int GetNodeRow(int ordinal) const;
    Model* GetModel() const; // the shared record, or null
    // The keys the label shows: the part's own, else its class's list in its
    // document, else (outside a document) the list a document of the
    // editor's profile would begin with.
    std::vector<std::uint32_t> LabelKeys() const;

    // ---- netlist text (part_netlist.cpp) ----
    std::string GetModelText();
    std::string GetNodesText(int runIndex);
    void GetNodeList(std::vector<std::string>& nodes);
    std::string GetProbeVectorName(int partIndex, const std::string& kind);

    // ---- library lookup (part_library.cpp) ----
    int ApplyDatabaseModel(const std::string& partNumber, char entryLetter, const std::string& entryName,
                           const std::string& entryLibrary);
    void ChangeModel(int modelRow, const std::string& text);

    // ---- tolerances, sweeps, optimisation, faults (part_runs.cpp) ----
    std::string GetTolerance(int key, int which) const;
    std::string GetModelTolerance(int modelRow, int which) const;
    void SetTolerance(int key, const std::string& lot, const std::string& caseTol);
    void SetModelTolerance(int modelRow, const std::string& lot, const std::string& caseTol);
    std::string GetSweepValue(int key, int which) const;
    std::string GetModelSweepValue(int modelRow, int which) const;
    void SetSweepValue(int key, const std::string& first, const std::string& second);
    void SetModelSweepValue(int modelRow, const std::string& first, const std::string& second);
    std::string GetOptimizeValue(int key) const;
    std::string GetModelOptimizeValue(int modelRow) const;
    void SetOptimizeValue(int key, const std::string& text, bool notify);
    void SetModelOptimizeValue(int modelRow, const std::string& text, bool notify);
    int ExemptFromRuns(int key) const;
    void AddFailure(int n);
    std::string GetFailureName(int n);
    void SetFailureName(int n, const std::string& text);
    std::string GetFailureNote(int n) const;
    void SetFailureNote(int n, const std::string& text);
    std::string GetFailureValue(int n) const;
    void SetFailureValue(int n, const std::string& text);
    double GetFailureNumber(int n, int selector) const;
    void SetFailureNumber(int n, int selector, double value);
    Failed_params* NewFailureItem(Failure& failure, int i);
    Failed_params* FindFailureItem(int n, int key) const;
    int FailureHasModelItems(int n) const;
    std::string GetFailureItemKind(int n, int key) const;
    std::string GetFaultNodeName(int n, int key, const std::string& node) const;
    std::string GetFaultText(int n);
    void ApplyRunSubstitution(std::string& value, int key);
    std::string GetTolParamName(int key) const;
    std::string GetToleranceLines();
    // The run kind of a call: the document's flags first, else the run index.
    int CurrentRunKind() const;

    // ---- fields ----
    // The fields that every pass over the parts reads (the node-name feed,
    // the connectivity list, the netlist text) come first, so that such a
    // pass touches a few cache lines of each part instead of the whole
    // object. The stored order is the serializer's, not this one.
    // The first cache line (the object is aligned to one) holds what the
    // walks that pick parts read: the class, the letter and the state.
    PartDocument* document = nullptr;
    char letter = 0;
    std::int32_t deletedState = 0;
    std::int32_t partId = 0;
    std::int32_t healthy = 1;
    std::int32_t runIndex = runkind::Default;
    std::int32_t instanceRowCount = 0;
    std::int32_t modelNameRow = 1;
    std::int32_t modelIndex = -1;
    // The second: the values with what the feed and the node list check.
    ValueList instanceValues;
    std::int32_t packageIndex = -1;
    std::int32_t faultsOn = 0, tolerancesOn = 1, sweepsOn = 1;
    // The third: what every property text asks (pages, exempt rows).
    std::vector<std::uint32_t> runExemptKeys;
    PartPreviewPage* labelPage = nullptr;
    PartPreviewPage* activePage = nullptr;
    PartPreviewPage* tolerancePage = nullptr;
    PartPreviewPage* failurePage = nullptr;
    PartPreviewPage* partModelPage = nullptr;
    // Then the netlist text's other checks.
    std::string refDes;
    std::int32_t optimizeOn = 1;
    std::int32_t privateToleranceModel = 0;
    std::int32_t missingModelWritesRequired = 0;
    std::int32_t modelTypeRow = -1;
    std::int32_t refNumber = 0;
    platform::ObjectArray<Failure> failures;
    ValueList modelTolerances;
    ValueList modelSweeps;
    ValueList modelOptimize;
    // The rest: labels, library data and run values.
    std::int32_t instanceIndex = -1;
    std::int32_t gateIndex = -1;
    std::string name;
    std::string partNumber;
    std::string label;
    std::string labelComment;
    std::string libraryPath;
    std::string symbolPath;
    std::int32_t labelMode = 0;
    std::int32_t partTypeCode = 0; // a parttype:: code
    // The variant the part's class was chosen by when the document created
    // the part (CreatePartForLetter); a copied part carries it, so that
    // pasting makes the same class.
    std::int32_t classVariant = 0;
    std::int32_t symbolVariant = 0;
    std::string previousRefDes;
    std::string classCaption;
    std::string sheetTitle;
    std::vector<std::uint32_t> labelKeys;
    ValueList instanceOptimize;
    ValueList instanceTolerances;
    std::string toleranceLines;
    ValueList instanceSweeps;
    // How many of the drawing's items refer to the part, counted by the
    // drawing's use scan (PartBrowser::SetUsed): a part that none refers to
    // is deleted after the scan.
    std::int32_t drawingUseCount = 0;
    // Locks of the "Value", "Part number" and "Type" rows, set where a part
    // number is chosen for the part: the Label page shows a locked row
    // read-only. Not stored.
    std::int32_t valueLocked = 0;
    std::int32_t partNumberLocked = 0;
    std::int32_t typeLocked = 0;
    std::string modelTypeText;
    std::string referencePrefix;

    // Parts of the stored record that no operation reads or sets: a load
    // keeps what a drawing holds there and a save writes it back, so that
    // no drawing loses them. Each is named by its place in the record.
    struct CarriedRecordFields {
        ValueList listAfterInstanceValues;
        ValueList firstListAfterSweeps;
        ValueList secondListAfterSweeps;
        std::vector<std::string> textsAfterSweeps;
        std::int32_t integerAfterRefNumber = 0;
    };
    CarriedRecordFields carried;

    // The document's model list, when the part has a document.
    CModel* Models() const { return document ? document->modelList() : nullptr; }
    // The document's property sheets; none without a document.
    PartSheetService* Sheets() const { return document ? document->partSheets() : nullptr; }
    // Whether the sheet service has a sheet open, so that DoLabel changes
    // nothing and answers PartSheetService::kRefusedWhileOpen.
    bool SheetServiceBusy() const
    {
        const PartSheetService* service = Sheets();
        return service && service->SheetOpen();
    }

protected:
    // Steps of the element-line writer, shared by classes that adjust it.
    void WriteValueAndModel(std::string& text, bool writeValues);
    void WriteOtherRows(std::string& text, bool skipValueRows);
    void FinishNetlistText(std::string& text, int runIndex);
    // The library entry of a name in libraryText;
    // npos when none. entryEnd: the delimiter position; modelField: the name
    // taken from the header.
    static std::size_t FindLibraryEntry(const std::string& libraryText, const std::string& entryName,
                                        bool headerWithField, std::size_t& modelLine, std::size_t& entryEnd,
                                        std::string& modelField);
    void ApplyLibraryEntry(const std::string& libraryText, std::size_t modelLine, std::size_t entryStart,
                           std::size_t entryEnd, const std::string& modelField, bool libraryReader);
    void ApplyPartNumberTolerance(bool libraryForm);
    // Hands the ".tol" line of libraryText that defines the named tolerance
    // (its second word, in any case; see FindToleranceLine) to the
    // document's tolerance lines; a name that does not begin with a letter
    // refers to none.
    void AddLibraryToleranceLine(const std::string* libraryText, const std::string& name, bool wholeKeyword = false);
    // The set-up of a part class of one element letter: the letter, the
    // reference prefix, InitPart with the display name and the type code.
    void InitElement(const char* displayName, char elementLetter, std::int32_t typeCode);
    // The first step of DoLabel: the caption, when given, names the part; a
    // part without a name is named by its letter and number.
    void TakeLabelCaption(const std::string& caption);
    // Reads the first count words of an element line at cursor: the
    // reference designator, taken into the part, and the nodes. False when
    // the line ends first.
    bool ReadRefDesAndNodes(const char*& cursor, int count);
};

// Overwrites keys from the start with the row indexes of a saved label
// template: the tab-ended fields up to the first empty one; a field that is
// not a row index is passed over. A longer list keeps its tail.
void ApplyLabelTemplate(std::vector<std::uint32_t>& keys, const std::string& savedTemplate);
// The profile entry of the label template of the part's class.
std::string LabelTemplateEntry(const Part& part);

// Value markers.
bool IsUnsetValue(const std::string& text) noexcept; // "", "-" or "unknown"

// The part as a subcircuit instance or a sub-assembly; null for another
// part or none.
inline xSubckt* SubcircuitOf(Part* part) noexcept
{
    return part ? part->AsSubcircuit() : nullptr;
}
inline xSubAssy* SubAssemblyOf(Part* part) noexcept
{
    return part ? part->AsSubAssembly() : nullptr;
}

// Parts created by element letter (the classes this library holds); null for
// letters it does not know yet.
std::unique_ptr<Part> CreatePartForLetter(char letter, int variant);

// The value that follows a keyword in a text ("Value=10k", "Value 10k").
std::string GetKeywordValue(const std::string& keyword, const std::string& text);

// Node counts of element lines by letter (-1 for letters without a class).
int NodeCountForLetter(char letter) noexcept;

// Writes a part of a drawing's part list with its class: the class that
// Part::GetStaticRow names for the archive's drawing-file version (the
// document's when the archive carries none) stands in for the part's own.
// Only the part list writes a part, once, so the part takes no entry in the
// archive's object map.
void WritePartObject(platform::Archive& ar, Part& part);

} // namespace browser
