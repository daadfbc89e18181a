// What the board exports (part lists, layout netlists, logical library
// definitions) know of a drawing: the parts of one configuration with their
// package, component and node rows, and the configuration's nets with the
// pin references of their parts, taken from the browser document in one
// pass. The writers of the formats work on this record alone, so each is
// plain text formatting that a test feeds from a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace browser {

class SpiceDoc;

// A node row of a part: its row index, the pin name the layout tools see
// and the net the drawing gave it.
struct BoardNodeRow {
    int row = 0;
    std::string pinName;
    std::string net;
    bool optional = false; // an optional node row (not counted as a pin row)
};

// The physical component a part is a section of.
struct BoardComponent {
    std::string name;
    // The pin names of each section, in pin order.
    std::vector<std::vector<std::string>> sections;
    // The pins the component ties to a named net of their own (a supply
    // pin): net name and pin, in the order of the pinout line.
    std::vector<std::pair<std::string, std::string>> hiddenPins;
    // The pinout line as the component writes it, and its swap text without
    // the "*SWAP " mark (empty when it has none).
    std::string pinoutText;
    std::string swapText;
};

struct BoardPart {
    int partId = -1;
    char letter = 0;
    std::string className;
    std::string refDes;
    // Properties read by row name: empty when the part has no such row, "-"
    // when the stored value is "unknown".
    std::string value, partNumber, type;
    int symbolVariant = 0;
    // The package instance of the part when its index is valid.
    bool packaged = false;
    std::string packageLabel;
    int packageRefNumber = 0;
    // "package:instance" of a packaged part's component instance; parts that
    // share it are sections of one physical component. Empty otherwise.
    std::string packageKey;
    std::optional<BoardComponent> component;
    // The pins of the part's own section; none when the part's package data
    // give no section.
    std::optional<std::vector<std::string>> sectionPins;
    // The pin count of the component's first section; -1 without one.
    int firstSectionPinCount = -1;
    // The component's name, else the "Type" property, else (for a part
    // without a component instance) the class name.
    std::string typeText;
    std::vector<BoardNodeRow> nodeRows;
    std::string zone; // asked of the drawing only when zones are wanted

    // The part's name on the board: its package's label, else its designator.
    const std::string& boardName() const { return packaged ? packageLabel : refDes; }
};

// A pin of a net: the part's board name and the pin ("U1" and "3").
struct BoardPinRef {
    std::string label;
    std::string pin;
};

// One entry of the configuration's node list; entries of one name stand
// next to each other.
struct BoardNet {
    std::string name;
    std::vector<BoardPinRef> pins;
};

struct BoardDesign {
    std::string projectName;      // the drawing's name
    std::string projectPath;      // the drawing's path
    std::vector<BoardPart> parts; // in part-id order
    std::vector<BoardNet> nets;   // only entries with at least one pin of a part
};

struct BoardCollectOptions {
    bool zones = false; // ask the drawing for each part's zone
    // Run the package consistency check with repair on each part first.
    bool repairPackages = false;
    // Mark the document as running a layout export while the configuration
    // is refreshed (registration then tells of lost packages).
    bool markPcbExport = true;
};

// Collects the configuration (negative: the current one). The configuration
// is selected again first when the drawing is modified or another one was
// selected last. Without such a configuration, error says why and the
// result is empty.
std::optional<BoardDesign> CollectBoardDesign(SpiceDoc& doc, int config, const BoardCollectOptions& options,
                                              std::string& error);

// The pin name of a node row's caption: the caption without its word
// "node" (or "analog"): "col node" gives "col", "pos input node 1" gives
// "pos input", "node 2" gives "2"; a caption without either word, trimmed,
// loses its first word when it has two ("pos input" gives "input").
std::string PcbPinName(std::string_view caption);

// The text followed by blanks up to width characters (printf's "%-*s").
std::string LeftAligned(std::string_view text, std::size_t width);

// The texts an export is about to write, checked in the order of its file:
// the first holding a control character or one of the delimiters given is
// kept as the refusal ("The <owner> cannot be written to the <target>: its
// <what> ... holds ...", common/control_bytes.h).
class UnwritableTexts {
public:
    explicit UnwritableTexts(std::string target) : target_(std::move(target)) {}
    void Check(std::string_view owner, std::string_view what, std::string_view text, std::string_view delimiters = {});
    // Empty while every text checked can be written.
    const std::string& Refusal() const { return refusal_; }

private:
    std::string target_;
    std::string refusal_;
};

} // namespace browser
