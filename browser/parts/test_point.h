// Test points (letter Y): output requests instead of an element line. A
// voltage test point (yTestPoint) reads a node or the difference of two
// nodes; the current (yipTestPoint) and power (ypTestPoint) test points read
// a device vector; yixTestPoint reads the current into one pin of a
// subcircuit part through a zero-volt source put in series with the pin.
// Their lines (save vectors, print, view and alias lines) depend on the
// pass (kind 0 AC, 1 DC, 2 OP, 3 TRAN, 4 viewer) and on the document's
// ProbeRunState.
#pragma once

#include "browser/parts/part.h"

namespace browser {

namespace probekind {
constexpr int Ac = 0;
constexpr int Dc = 1;
constexpr int Op = 2;
constexpr int Tran = 3;
constexpr int Viewer = 4;
} // namespace probekind

class yTestPoint : public Part {
    KORVALEN_DECLARE_SERIAL(yTestPoint)
public:
    yTestPoint();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    std::string GetUnitsText(int selector, const ValueList& list) const override;
    void GetProbeText(std::string& text, int kind, int further, ProbeSaveList* saveTemplate) override;
    void ParseNetlistEntry(std::string& netlist, std::string& modelText) override;

    void SetPropertyText(int key, ValueList& list, std::string text) { Part::SetProperty(key, list, text); }

    static const PartPropertyEntry kInstanceTable[];

protected:
    // The rows AC, DC and TRAN that this pass takes: row index and whether
    // the TRAN row stands only for an OP analysis.
    struct TakenRow {
        int row;
        bool opOnly;
    };
    std::vector<TakenRow> TakenRows(int firstRow, bool skipAc) const;
    bool SwitchOn(int row) const;
    std::string Bounds(int minRow);
    const ProbeRunState& RunState() const;
    void NameFromAlias(const std::string& netlist, const std::string& pattern, const std::string& defaultName);
    void InitTestPoint(const char* displayName);
};

class yipTestPoint : public yTestPoint {
    KORVALEN_DECLARE_SERIAL(yipTestPoint)
public:
    yipTestPoint();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    SharedKeyList ClassKeyList() const override;
    std::string GetUnitsText(int selector, const ValueList& list) const override;
    void GetProbeText(std::string& text, int kind, int further, ProbeSaveList* saveTemplate) override;
    void ParseNetlistEntry(std::string& netlist, std::string& modelText) override;

    static const PartPropertyEntry kInstanceTable[];
};

class ypTestPoint : public yipTestPoint {
    KORVALEN_DECLARE_SERIAL(ypTestPoint)
public:
    ypTestPoint();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    SharedKeyList ClassKeyList() const override;

    static const PartPropertyEntry kInstanceTable[];
};

class yixTestPoint : public yipTestPoint {
public:
    static const ::platform::RuntimeClass kClass;
    // The class the point is being stored under: its own, or the plain
    // current test point while WritePartObject writes it for an older drawing.
    const ::platform::RuntimeClass& runtimeClass() const override { return storedAs ? *storedAs : kClass; }
    static std::unique_ptr<::platform::Object> createInstance()
    {
        return std::unique_ptr<::platform::Object>(new yixTestPoint);
    }

    yixTestPoint();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    SharedKeyList ClassKeyList() const override;
    void GetProbeText(std::string& text, int kind, int further, ProbeSaveList* saveTemplate) override;
    const platform::RuntimeClass* GetStaticRow(int drawingVersion) const override;

    // Attaches the test point to the subcircuit part its reference
    // designator names ("<X part>_<pin from 1>"); returns whether attached.
    bool AttachFromRefDes();

    std::int32_t attachedPart = -1;
    std::int32_t attachedPin = -1;
    // Set while the attached part writes its nodes; not stored.
    std::string pinNode;
    std::string probeNode;
    std::string probeSource;
    // Set only while the point is written under another class.
    const platform::RuntimeClass* storedAs = nullptr;

    static const PartPropertyEntry kInstanceTable[];
};

// The test point class for a symbol variant of letter Y.
std::unique_ptr<Part> CreateTestPoint(int variant);

} // namespace browser
