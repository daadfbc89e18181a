// The rules of the "Net List Editor": a walk through the parts of the
// drawing's current configuration showing the net list text each writes (its
// element line in the normal form, a failure mode's, the sweep's or the
// tolerance run's, then its model text), stepping to the next or previous
// part, and loading hand edits of the drawing's ".cir" file back.
#pragma once

#include "browser/parts/help_topics.h"

#include <string>
#include <vector>

namespace browser {

class Part;
class PartBrowser;

// The net list forms a part offers: "Normal", its failure modes (when its
// faults are on), "Sweep" and "Tolerance" (when on and it has such values).
struct NetListType {
    std::string name;
    int mode = 0; // handed to Part::GetNetlistText
};
std::vector<NetListType> NetListTypesOf(Part& part);

// What the editor remembers between runs: the net list form last chosen.
struct NetListEditorMemory {
    int typeIndex = 0;
};

class NetListEditor {
public:
    struct PartEntry {
        std::string name;
        int part = -1;
    };
    // End codes: OK, and "Part Properties..." as this plus the part index.
    static constexpr int kOk = 1;
    static constexpr int kPartProperties = 100;

    NetListEditor(PartBrowser& doc, NetListEditorMemory& memory, int part);

    int part() const { return part_; }
    // The configuration's parts in natural order of their designators.
    const std::vector<PartEntry>& parts() const { return parts_; }
    int partEntry() const; // the shown part's entry, -1 when none
    const std::vector<NetListType>& types() const { return types_; }
    int typeIndex() const { return typeIndex_; }
    const std::string& text() const { return text_; }

    void Next();
    void Prev();
    // The user picked a part entry or a net list form.
    void PickPart(int entry);
    void PickType(int index);
    // Reads the drawing's net list file back into the parts after the user
    // agreed; false when the user said No.
    bool NetUpdate();
    void MechanicalProperties();
    // The editor's topic of the library's help file.
    void Help();
    static constexpr int kHelpTopic = help::kNetListEditorDialog;
    int PartPropertiesCode() const { return kPartProperties + part_; }

private:
    void FillParts();
    void ShowPart(int part);
    void FillTypes();
    void BuildText();
    void StepTo(int part);

    PartBrowser& doc_;
    NetListEditorMemory& memory_;
    int part_;
    std::vector<PartEntry> parts_;
    std::vector<NetListType> types_;
    int typeIndex_ = 0;
    std::string text_;
};

} // namespace browser
