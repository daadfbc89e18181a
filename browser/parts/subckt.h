// Subcircuits: xSubckt is an X part whose subcircuit definition comes from a
// model library; its property rows are built at run time from the
// definition (nodes with their families, parameters), so every X part owns
// its table. xSubAssy calls a configuration of a sub-drawing. SubCkt is one
// definition kept by the document and CSubCkt the document's list of them,
// so that each definition is written once however many parts call it.
#pragma once

#include "browser/parts/part.h"

namespace browser {

class SubCkt : public platform::Object {
    KORVALEN_DECLARE_SERIAL(SubCkt)
public:
    SubCkt() = default;
    void serialize(platform::Archive& ar) override;

    std::string text;          // ends with "\r\n" once stored or loaded
    std::int32_t useCount = 0; // negative: a dead record lookups skip
    std::string name;
};

class CSubCkt : public platform::Object {
    KORVALEN_DECLARE_DYNAMIC(CSubCkt)
public:
    CSubCkt() = default;
    void serialize(platform::Archive& ar) override;

    int count() const noexcept { return static_cast<int>(records_.size()); }
    SubCkt* at(int index) noexcept;
    // The first live record with the name (case counts); -1 when none.
    int FindSubckt(const std::string& name) const;
    // FindSubckt, else a new record with the name and use count 0.
    int FindOrAddSubckt(const std::string& name);
    // Appends a record whatever names are there; returns its index.
    int Append(const std::string& name, const std::string& text);

private:
    platform::ObjectArray<SubCkt> records_;
};

// Amplifier symbols with their supply and output pins (1-based among the
// node rows), for the default failure modes of X parts.
struct FaultPins {
    const char* symbol;
    int positive;
    int negative;
    int output;
};
extern const FaultPins kFaultPinTable[];

class xSubckt : public Part {
    KORVALEN_DECLARE_SERIAL(xSubckt)
public:
    xSubckt();
    void serialize(platform::Archive& ar) override;

    xSubckt* AsSubcircuit() noexcept override { return this; }
    std::string MapNodeName(const std::string& node) override;
    void LoadModelFromLibrary(int matchMode, int parseOnly) override;
    int GetNextNode(std::string& family, std::string& node, int after) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    std::vector<std::uint32_t>* GetClassKeys() const override;
    void InitFailureModes() override;
    void GetNetlistText(std::string& out, int runIndex) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;
    // Row 2 (the subcircuit name): the "Edit Subcircuit" dialog; other rows
    // are returned unchanged.
    int EditSpecial(std::string& text, int row) override;
    // Takes the values of other's rows by name into other, then exchanges
    // tables; returns 0 and lists the names without a match in missing.
    virtual int AdoptRowTable(xSubckt& other, std::string& missing);

    // ---- the per-instance rows ----
    void AddRow(const char* rowName, std::int32_t type, std::int32_t mode, const char* defaultText);
    void SetRow(int n, const char* rowName, std::int32_t type, std::int32_t mode, const char* defaultText);
    void TruncateRows(int n);
    int FindRowByName(const std::string& text) const;
    // Rows without the terminating row.
    int RowCount() const noexcept { return static_cast<int>(rows_.size()); }

    void ApplySubcktText(const std::string& text, int keep, const std::string* libraryText);
    void ParseSubcktText(const std::string& text, const std::string* libraryText);
    int GetSubcktIndex() const;
    int FindFaultPins(int& positive, int& negative, int& output) const;

    std::int32_t currentIndex = -1;
    CSubCkt* subcktList = nullptr; // the document's list; not owned
    std::int32_t privateIndex = -1;
    std::int32_t libraryIndex = -1;
    std::string privateName;
    std::vector<std::string> nodeFamilies;
    std::string lastLibraryText;
    std::string compareText;
    std::string modelName; // the subcircuit name as written after ".SUBCKT"

protected:
    struct Row {
        std::string name;
        bool hasName = true;
        std::int32_t type = ptype::Text;
        std::int32_t mode = pmode::ModelKind;
        std::string defaultText;
        bool hasDefault = true;
    };
    void RebuildView();
    // Writes the X line with the given called name.
    void WriteLine(std::string& out, int run, const std::string& calledName, bool faultRuns);
    std::string NodesWithProbes(int run);
    // The subcircuit kinds keep label keys of their own: a new part of a
    // kind begins with the editor's template of its class (a load replaces
    // them).
    void BeginLabelKeysFromEditorTemplate();
    // The library file of the part (libraryPath, the install path expanded)
    // into lib; a file that cannot be read, or is too large, is named in the
    // document's conversion messages and false is returned.
    bool ReadLibraryFile(std::string& lib);

    std::vector<Row> rows_;
    std::vector<PartPropertyEntry> view_;
    mutable std::vector<std::uint32_t> rowLabelKeys_;
};

class xSubAssy : public xSubckt {
    KORVALEN_DECLARE_SERIAL(xSubAssy)
public:
    xSubAssy();
    xSubAssy* AsSubAssembly() noexcept override { return this; }
    void serialize(platform::Archive& ar) override;
    void LoadModelFromLibrary(int matchMode, int parseOnly) override;
    void GetNetlistText(std::string& out, int runIndex) override;

    // The reference designators of the enclosing sub-assemblies, outermost
    // first.
    void SetNodeNames(const std::vector<std::string>& enclosing);

    // A port or parameter of the called configuration.
    struct Port {
        std::string name;
        std::string family;
    };
    struct Parameter {
        std::string name;
        std::string defaultText;
    };
    // Builds the rows from the called configuration's ports and parameters.
    void BuildFromConfiguration(const std::vector<Port>& ports, const std::vector<Parameter>& parameters);

    // The open sub-drawing's document and the watch on its life: read the
    // pointer only through ChildDocument, since the editor closes
    // sub-drawings on its own.
    void SetChildDocument(PartDocument* child);
    PartDocument* ChildDocument() const { return childWatch_.expired() ? nullptr : childDocument_; }
    std::string configurationName;
    std::string childHeader;
    std::int32_t configurationNumber = 0;
    std::string hierarchyPrefix;
    // The editor's instance text handed over when the sub-drawing is
    // opened; kept in memory only.
    std::string instanceText;

private:
    PartDocument* childDocument_ = nullptr;
    platform::LifeToken::Watch childWatch_;
};

} // namespace browser
