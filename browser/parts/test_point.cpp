/*
 * Turns the settings of a letter Y part into the text that asks a simulation run for its results.
 * GetProbeText gets a pass kind, reads switches from the property rows and run flags from the
 * document's ProbeRunState, and replaces the caller's text with the finished lines. Rows are
 * reached by fixed index, so the tables and the numbers given to TakenRows, SwitchOn and Bounds
 * must change together. The pin point extends the current point's lines with a save line and a
 * source entry. In the other direction, ParseNetlistEntry takes a point's name from an imported
 * netlist.
 */
#include "browser/parts/test_point.h"

#include "browser/parts/controlled_source.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/stream_pass.h"
#include "platform/text.h"

#include <cstdlib>

namespace browser {

// One table layout for three classes, which differ in the default of the Units row. The code
// counts rows from 0: the vector is row 1, AC, DC and TRAN are 3 to 5, View 6, the bounds 7 and 8,
// Print 9 and Units 11. A row put in between shifts all of these.
#define KORVALEN_CURRENT_TEST_POINT_TABLE(Class, Units)                                                                \
    const PartPropertyEntry Class::kInstanceTable[] = {                                                                \
        {"Name", ptype::Text, pmode::Instance, kNone},                                                                 \
        {"Instance param", ptype::Text, pmode::ModelKind, kNone},                                                      \
        {kRowType, ptype::Text, pmode::InstanceType, kNone},                                                           \
        {"AC", ptype::YesNo, pmode::Instance, "yes"},                                                                  \
        {"DC", ptype::YesNo, pmode::Instance, "yes"},                                                                  \
        {"TRAN", ptype::YesNo, pmode::Instance, "yes"},                                                                \
        {"View", ptype::YesNo, pmode::Instance, "yes"},                                                                \
        {"min value", ptype::Number, pmode::Instance, kNone},                                                          \
        {"max value", ptype::Number, pmode::Instance, kNone},                                                          \
        {"Print", ptype::YesNo, pmode::Instance, "yes"},                                                               \
        {"value", ptype::YesNo, pmode::Output, "yes"},                                                                 \
        {"Units", ptype::Text, pmode::Instance, Units},                                                                \
        {nullptr, 0, 0, nullptr},                                                                                      \
    };

// The second node row pushes the later rows one further than in the current tables: AC, DC and
// TRAN are 4 to 6, View 7, the bounds 8 and 9, Print 10, Units 12 and Distortion 13.
const PartPropertyEntry yTestPoint::kInstanceTable[] = {
    {"Name", ptype::Text, pmode::Instance, kNone},
    {"pos node", ptype::Text, pmode::Node, kRequired},
    {"neg node", ptype::Text, pmode::OptionalNode, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {"AC", ptype::YesNo, pmode::Instance, "yes"},
    {"DC", ptype::YesNo, pmode::Instance, "yes"},
    {"TRAN", ptype::YesNo, pmode::Instance, "yes"},
    {"View", ptype::YesNo, pmode::Instance, "yes"},
    {"min value", ptype::Number, pmode::Instance, kNone},
    {"max value", ptype::Number, pmode::Instance, kNone},
    {"Print", ptype::YesNo, pmode::Instance, "yes"},
    {"voltage", ptype::YesNo, pmode::Output, "yes"},
    {"Units", ptype::Text, pmode::Instance, "volts"},
    {"Distortion", ptype::YesNo, pmode::Output, "yes"},
    {nullptr, 0, 0, nullptr},
};
KORVALEN_CURRENT_TEST_POINT_TABLE(yipTestPoint, "amps")
KORVALEN_CURRENT_TEST_POINT_TABLE(ypTestPoint, "watts")
KORVALEN_CURRENT_TEST_POINT_TABLE(yixTestPoint, "amps")

KORVALEN_IMPLEMENT_SERIAL(yTestPoint, Part, 0)
KORVALEN_IMPLEMENT_SERIAL(yipTestPoint, yTestPoint, 0)
KORVALEN_IMPLEMENT_SERIAL(ypTestPoint, yipTestPoint, 0)
KORVALEN_IMPLEMENT_SERIAL(yixTestPoint, yipTestPoint, 0)

namespace {

// Indexed by the pass kind 0 to 3 and compared with the row names. No row is called "OP", so an OP
// pass matches nothing and writes no print line.
const char* const kAnalysisNames[] = {"AC", "DC", "OP", "TRAN"};

// The two placeholder texts count as no name, just like an empty one.
bool IsUnsetName(const std::string& name)
{
    return name.empty() || name == kNone || name == kUnknown;
}

// Makes the tail of a phase vector's name: "V(out)" becomes "Vout", used as "PH_Vout".
std::string WithoutParentheses(std::string text)
{
    std::erase(text, '(');
    std::erase(text, ')');
    return text;
}

// An empty text starts with neither letter, so the index 0 is read only when there is a character.
bool StartsWithEither(const std::string& text, char a, char b)
{
    return !text.empty() && (text[0] == a || text[0] == b);
}

// The result carries its own leading space so that it can be appended to a number: "volts" gives "
// volts". The none placeholder gives an empty text, and the unknown placeholder falls back to the
// default in the table row.
std::string UnitsOf(const Part& part, int unitsRow, const ValueList& list)
{
    const std::string& units = part.GetProperty(unitsRow, list);
    if (units == kNone)
        return {};
    if (units == kUnknown) {
        const char* def = part.InstanceRow(unitsRow).defaultText;
        return std::string(" ") + (def ? def : "");
    }
    return " " + units;
}

} // namespace

// ---- construction -------------------------------------------------------------

void yTestPoint::InitTestPoint(const char* displayName)
{
    letter = 'Y';
    // A derived constructor comes here again after the yTestPoint constructor has run, since
    // virtual calls made during that first run still resolve to yTestPoint. It passes an empty
    // name, and the sheet title set by the first run is carried over the second InitPart.
    if (*displayName)
        InitPart(displayName);
    else {
        const std::string title = sheetTitle;
        InitPart("");
        sheetTitle = title;
    }
    partTypeCode = parttype::TestPoint;
}

yTestPoint::yTestPoint()
{
    InitTestPoint("Test Point");
}
yipTestPoint::yipTestPoint()
{
    InitTestPoint("");
}
ypTestPoint::ypTestPoint()
{
    InitTestPoint("");
}
yixTestPoint::yixTestPoint()
{
    InitTestPoint("");
}

// Variants without a case of their own, unknown ones included, become voltage points. The variant
// is set after construction because the constructors take none, and GetProbeText later reads it to
// choose the name prefix: 3 and 7 share a class, but only 3 gets the "I".
std::unique_ptr<Part> CreateTestPoint(int variant)
{
    std::unique_ptr<Part> p;
    switch (variant) {
    case 3:
    case 7: p = std::make_unique<yipTestPoint>(); break;
    case 4:
    case 8: p = std::make_unique<ypTestPoint>(); break;
    case 6: p = std::make_unique<yixTestPoint>(); break;
    default: p = std::make_unique<yTestPoint>(); break;
    }
    p->symbolVariant = variant;
    return p;
}

// The voltage, current and power points add nothing to the Part fields. Their overrides just pass
// the call up the class chain.
void yTestPoint::serialize(platform::Archive& ar)
{
    Part::serialize(ar);
}
void yipTestPoint::serialize(platform::Archive& ar)
{
    yTestPoint::serialize(ar);
}
void ypTestPoint::serialize(platform::Archive& ar)
{
    yipTestPoint::serialize(ar);
}

// Writes the Part fields and, from data version 23 on, the attached part and pin. Storing has
// three forms, chosen by storedAs first and by the version second.
void yixTestPoint::serialize(platform::Archive& ar)
{
    const std::int32_t version = BrowserStreamPassOf(ar).dataVersion;
    // While storedAs is set, runtimeClass() reports the plain current point, so the body must
    // match that class too. Two extra integers here would shift everything a reader takes after
    // them.
    if (ar.isStoring() && storedAs == &yipTestPoint::kClass) {
        // Stored as a plain current test point: the Part fields only.
        yipTestPoint::serialize(ar);
        return;
    }
    if (ar.isStoring()) {
        if (version <= 22) {
            // Older readers do not know pin probes: the part reads as deleted.
            const std::int32_t saved = deletedState;
            deletedState = 1;
            // The deleted mark is meant for the stream alone. It is taken back on an exception as
            // well, or a failed save would leave the live part deleted.
            try {
                yipTestPoint::serialize(ar);
            } catch (...) {
                deletedState = saved;
                throw;
            }
            deletedState = saved;
            return;
        }
        yipTestPoint::serialize(ar);
        ar << attachedPart << attachedPin;
    } else {
        yipTestPoint::serialize(ar);
        // Streams before version 23 hold no attachment, so both fields keep the -1 they were
        // constructed with.
        if (version >= 23)
            ar >> attachedPart >> attachedPin;
        // Half an attachment is useless: if either number is negative both become -1, and
        // GetProbeText then tries to attach by name.
        if (attachedPart < 0 || attachedPin < 0)
            attachedPart = attachedPin = -1;
    }
}

// The name kInstanceTable resolves in the class the body belongs to, so each class needs its own
// override. Without the one in yipTestPoint, a current point would show the voltage rows while its
// code counts by the current layout.
const PartPropertyEntry* yTestPoint::GetInstanceTable() const
{
    return kInstanceTable;
}
const PartPropertyEntry* yipTestPoint::GetInstanceTable() const
{
    return kInstanceTable;
}
const PartPropertyEntry* ypTestPoint::GetInstanceTable() const
{
    return kInstanceTable;
}
const PartPropertyEntry* yixTestPoint::GetInstanceTable() const
{
    return kInstanceTable;
}
// Test points have no model rows, and the derived classes inherit this answer.
const PartPropertyEntry* yTestPoint::GetModelTable() const
{
    return kEmptyModelTable;
}

// The voltage, current and power points label their name; the current
// point of a subcircuit pin its name and value.
Part::SharedKeyList yTestPoint::ClassKeyList() const
{
    return {&kClass, true};
}
Part::SharedKeyList yipTestPoint::ClassKeyList() const
{
    return {&kClass, true};
}
Part::SharedKeyList ypTestPoint::ClassKeyList() const
{
    return {&kClass, true};
}
Part::SharedKeyList yixTestPoint::ClassKeyList() const
{
    return {&kClass};
}

// Names the class that takes this one's place in old drawings: version 12 gives the plain current
// point, version 13 gives null. The storedAs branch of serialize writes the matching body.
const platform::RuntimeClass* yixTestPoint::GetStaticRow(int drawingVersion) const
{
    return drawingVersion < 13 ? &yipTestPoint::kClass : nullptr;
}

// Only selector 0 has units. Row 12 is the Units row of the voltage table; the current points
// override this with row 11.
std::string yTestPoint::GetUnitsText(int selector, const ValueList& list) const
{
    return selector != 0 ? std::string() : UnitsOf(*this, 12, list);
}

std::string yipTestPoint::GetUnitsText(int selector, const ValueList& list) const
{
    return selector != 0 ? std::string() : UnitsOf(*this, 11, list);
}

// ---- shared steps -------------------------------------------------------------

const ProbeRunState& yTestPoint::RunState() const
{
    // Static because a reference is returned, which must stay valid after the call when the part
    // belongs to no document.
    static const ProbeRunState none;
    return document ? document->probeRunState() : none;
}

// Everything but the exact text "no" counts as on, including an empty value or a placeholder.
bool yTestPoint::SwitchOn(int row) const
{
    return GetProperty(row) != "no";
}

// Relies on AC, DC and TRAN being neighbours from firstRow on, which is 4 for the voltage and 3
// for the current layout. A row is taken when its own switch is on and the run performs that
// analysis.
std::vector<yTestPoint::TakenRow> yTestPoint::TakenRows(int firstRow, bool skipAc) const
{
    const ProbeRunState& state = RunState();
    std::vector<TakenRow> rows;
    if (!skipAc && SwitchOn(firstRow) && state.ac)
        rows.push_back({firstRow, false});
    if (SwitchOn(firstRow + 1) && state.dc)
        rows.push_back({firstRow + 1, false});
    // There is no OP row, so the TRAN row also serves an operating point. With both analyses in
    // the run it counts as a normal TRAN row and opOnly stays false.
    if (SwitchOn(firstRow + 2) && (state.tran || state.op))
        rows.push_back({firstRow + 2, !state.tran});
    return rows;
}

// Reads the minimum at minRow and the maximum in the row after it. Values 0 and 5 give " 0 5"; a
// bound that is unset adds nothing.
std::string yTestPoint::Bounds(int minRow)
{
    std::string out;
    for (int row : {minRow, minRow + 1}) {
        std::string v = GetParamText(row, 1, -1);
        if (v != kUnknown && v != kNone)
            out += " " + v;
    }
    return out;
}

// ---- voltage test point ----------------------------------------------------------

void yTestPoint::GetProbeText(std::string& out, int kind, int, ProbeSaveList* saveTemplate)
{
    const ProbeRunState& state = RunState();
    std::string name = GetParamText(0, 1, -1);
    if (IsUnsetName(name))
        name.clear();
    std::string lines;
    std::string expr;
    // Guards the index into kAnalysisNames: the viewer pass is kind 4, one past its last entry. It
    // must stay ahead of that lookup in the condition below.
    const bool printable = kind >= 0 && kind < 4;
    for (const TakenRow& taken : TakenRows(4, false)) {
        const std::string rowName = InstanceRow(taken.row).name;
        const std::string word = " " + rowName;
        std::string pos = GetParamText(1, 1, -1);
        if (pos == kUnknown)
            pos = kRequired;
        const std::string neg = GetParamText(2, 1, -1);
        // Node 0 is ground and is written as a plain 0 instead of a voltage vector. Both forms
        // start with a space: "out" gives " v(out)".
        auto volt = [](const std::string& node) { return node == "0" ? std::string(" 0") : " v(" + node + ")"; };
        if (neg == kNone || neg == kUnknown) {
            expr = volt(pos);
            if (saveTemplate)
                saveTemplate->AddSaveVector(expr);
        } else {
            // For a difference the two nodes are saved separately, because the expression is
            // worked out from them. This runs for each taken row, so one vector can be handed over
            // up to three times.
            if (saveTemplate) {
                saveTemplate->AddSaveVector(volt(pos));
                saveTemplate->AddSaveVector(volt(neg));
            }
            if (pos == "0" && neg == "0")
                expr = " (0 - 0)";
            else if (pos == "0")
                expr = " (0 - V(" + neg + "))";
            else if (neg == "0")
                expr = " (V(" + pos + ") - 0)";
            else
                expr = " (V(" + pos + ") - V(" + neg + "))";
        }
        // The AC print line below uses the first letter of the name in front of "db", so the name
        // must start with a V: "out" becomes "Vout". AC comes first in the rows, so later rows and
        // the alias line use the changed name as well.
        if (taken.row == 4 && !StartsWithEither(name, 'V', 'v'))
            name = "V" + name;
        const std::string bounds = Bounds(8);
        const std::string quantity = name.empty() ? expr : " " + name;
        // The quantity starts with a space in both cases, either added here or brought along by
        // expr, so there is a character to drop.
        const std::string q1 = quantity.substr(1);
        if (kind == probekind::Viewer && SwitchOn(7) && !taken.opOnly) {
            const char* prefix = state.script ? "view " : "*#VIEW ";
            lines += prefix + word + quantity + bounds + "\r\n";
            // Phase is requested for the AC row alone. A point named "V(out)" gives "PH_Vout =
            // phase(V(out))".
            if (taken.row == 4)
                lines += prefix + word + " PH_" + WithoutParentheses(q1) + " = phase(" + q1 + ")\r\n";
        }
        if (printable && SwitchOn(10) && rowName == kAnalysisNames[kind] && !state.remoteRun) {
            std::string what = quantity;
            // For "Vout" this gives " Vdb(Vout) phase(Vout)", the magnitude in decibels and the
            // phase.
            if (kind == probekind::Ac)
                what = " " + q1.substr(0, 1) + "db(" + q1 + ") phase(" + q1 + ")";
            if (state.script)
                lines += "print " + what + "\r\n*.PRINT " + word + what + "\r\n";
            else
                lines += ".PRINT " + word + what + "\r\n";
        }
    }
    // The alias line goes in front of the view lines. It uses expr from the last row taken, which
    // is as good as another since expr depends on the nodes and not on the row.
    if (kind == probekind::Viewer)
        lines = (state.script ? "alias " : "*#alias ") + name + " " + expr + "\r\n" + lines;
    // Here the row must say "yes" exactly, so a placeholder means off, unlike in SwitchOn.
    if (kind == probekind::Ac && state.distortion && GetProperty(13) == "yes") {
        if (state.script)
            lines += "print DISTO " + expr + "\r\n*.PRINT DISTO " + expr + "\r\n";
        else
            lines += ".PRINT DISTO " + expr + "\r\n";
    }
    out = std::move(lines);
}

// ---- current and power test points ----------------------------------------------

void yipTestPoint::GetProbeText(std::string& out, int kind, int, ProbeSaveList* saveTemplate)
{
    const ProbeRunState& state = RunState();
    std::string name = GetParamText(0, 1, -1);
    if (IsUnsetName(name))
        name.clear();
    // The prefix fits the letter in front of "db" to the quantity: "load" becomes "Iload" for
    // variant 3 and "Wload" for variant 4. An unnamed point stays unnamed and uses its vector
    // directly.
    if (!name.empty()) {
        if (symbolVariant == 3 && !StartsWithEither(name, 'i', 'I'))
            name = "I" + name;
        else if (symbolVariant == 6 && !StartsWithEither(name, 'x', 'I'))
            name = "I" + name;
        else if (symbolVariant == 4 && !StartsWithEither(name, 'w', 'W'))
            name = "W" + name;
    }
    std::string expr = GetParamText(1, 1, -1);
    if (expr == kUnknown)
        expr = kNone;
    const std::string quantity = name.empty() ? expr : name;
    std::string lines;
    const bool printable = kind >= 0 && kind < 4;
    // A power point of variant 4 leaves out the AC row. Both the variant and the class are tested,
    // so variant 8 keeps it.
    const bool skipAc = symbolVariant == 4 && runtimeClass().isDerivedFrom(ypTestPoint::kClass);
    for (const TakenRow& taken : TakenRows(3, skipAc)) {
        const std::string rowName = InstanceRow(taken.row).name;
        const std::string word = " " + rowName;
        const std::string bounds = Bounds(7);
        if (kind == probekind::Viewer && SwitchOn(6)) {
            lines += (state.script ? "view" : "*#VIEW ") + word + " " + quantity + bounds + "\r\n";
            if (taken.row == 3)
                lines += (state.script ? "view " : "*#VIEW ") + word + " PH_" + WithoutParentheses(quantity) +
                         " = phase(" + quantity + ")\r\n";
        }
        if (printable && SwitchOn(9) && rowName == kAnalysisNames[kind] && !state.remoteRun) {
            std::string what = " " + quantity;
            if (kind == probekind::Ac)
                what = " " + quantity.substr(0, 1) + "db(" + quantity + ") phase(" + quantity + ")";
            if (state.script)
                lines += (kind == probekind::Ac ? "print " : "print") + what + "\r\n*.PRINT " + word + what + "\r\n";
            else
                lines += ".PRINT " + word + what + "\r\n";
        }
    }
    // Only a named point needs an alias, and its vector is handed to the save list in the same
    // branch.
    if (kind == probekind::Viewer && !name.empty()) {
        if (saveTemplate)
            saveTemplate->AddSaveVector(expr);
        lines += (state.script ? "alias " : "*#alias ") + name + " " + expr + "\r\n";
    }
    out = std::move(lines);
}

// ---- pin current test point -------------------------------------------------------

bool yixTestPoint::AttachFromRefDes()
{
    // Expects a letter, the part's designator, an underscore and the pin: "YX3_2" looks for part
    // X3 and sets attachedPin to 1, since pins are stored from 0.
    if (!document || refDes.size() < 2)
        return false;
    const std::size_t underscore = refDes.find('_', 1);
    if (underscore == std::string::npos)
        return false;
    const std::string target = refDes.substr(1, underscore - 1);
    const char* digits = refDes.c_str() + underscore + 1;
    char* end = nullptr;
    const long pin = std::strtol(digits, &end, 10);
    // Rejects a missing number and one outside 1 to 10000. An overflowing number is caught too,
    // because strtol then returns the largest or smallest long.
    if (end == digits || pin < 1 || pin > 10000)
        return false;
    // The loop runs to the end, so of several live X parts with this designator the last wins. If
    // none matches, an earlier attachment stays.
    for (int i = 0; i < document->partCount(); ++i) {
        Part* p = document->partAt(i);
        if (p && platform::asciiUpper(p->letter) == 'X' && p->refDes == target && p->deletedState == 0) {
            attachedPart = i;
            attachedPin = static_cast<std::int32_t>(pin - 1);
        }
    }
    return attachedPart >= 0;
}

// Runs the current point's version first, because that replaces the text, and then puts its own
// save line in front for the viewer pass.
void yixTestPoint::GetProbeText(std::string& out, int kind, int further, ProbeSaveList* saveTemplate)
{
    yipTestPoint::GetProbeText(out, kind, further, saveTemplate);
    if (kind != probekind::Viewer)
        return;
    if (attachedPart < 0)
        AttachFromRefDes();
    Part* part = document && attachedPart >= 0 ? document->partAt(attachedPart) : nullptr;
    if (!part || attachedPin < 0)
        return;
    // Pin 0 is at row 4 of the subcircuit part. The row is checked again on each call because the
    // part at that index may have changed since the attachment was made.
    const int nodeRow = attachedPin + 4;
    if (nodeRow >= part->instanceRowCount || !IsNodeMode(part->InstanceRow(nodeRow).mode))
        return; // the pin is not (or no longer) a pin of that part
    pinNode = part->GetProperty(nodeRow);
    // For pin node 7 of part X3 the probe node is "X3_7" and the source "VX3_7". The entry added
    // to probeSources then reads "VX3_7 7 X3_7".
    probeNode = part->refDes + "_" + pinNode;
    probeSource = "V" + part->refDes + "_" + pinNode;
    out = "*#save @" + probeSource + "[i]\r\n" + out;
    ProbeRunState& state = document->probeRunState();
    if (state.collectingProbes)
        state.probeSources += probeSource + " " + pinNode + " " + probeNode + "\r\n";
}

// ---- names from imported netlists ---------------------------------------------------

void yTestPoint::NameFromAlias(const std::string& netlist, const std::string& pattern, const std::string& defaultName)
{
    // Looks for the pattern on a line that starts with "*alias" and takes the word after the
    // equals sign: "*alias V(5)=Vout" gives "Vout". The default stays if no such line exists or
    // the word is empty.
    std::string found = defaultName;
    std::size_t from = 0;
    while (from < netlist.size()) {
        const int at = FindPattern(netlist.c_str() + from, static_cast<int>(netlist.size() - from), pattern);
        if (at <= 0)
            break;
        // FindPattern counts from 1 relative to the text it was given, so both offsets are applied
        // to get an index into the whole netlist.
        const std::size_t match = from + static_cast<std::size_t>(at - 1);
        const std::size_t lf = netlist.rfind('\n', match);
        const std::size_t lineStart = lf == std::string::npos ? 0 : lf + 1;
        if (IsPrefixNoCase("*alias", std::string_view(netlist).substr(lineStart))) {
            const std::size_t eq = netlist.find('=', lineStart);
            if (eq != std::string::npos) {
                std::size_t b = eq + 1;
                while (b < netlist.size() && (netlist[b] == ' ' || netlist[b] == '\t'))
                    ++b;
                std::size_t e = b;
                // The cast keeps characters above 127 from turning negative and ending the name
                // early.
                while (e < netlist.size() && static_cast<unsigned char>(netlist[e]) > 32)
                    ++e;
                found = netlist.substr(b, e - b);
            }
            break;
        }
        // The pattern stood on some other kind of line. Going one character further ensures that
        // the search moves on.
        from = match + 1;
    }
    if (found.empty())
        found = defaultName;
    refDes = found;
    SetProperty(0, found);
    SetRefDes("");
}

void yTestPoint::ParseNetlistEntry(std::string& netlist, std::string&)
{
    // Node 5 searches for "V(5)" and falls back to the name "V_5".
    const std::string node = GetProperty(1);
    NameFromAlias(netlist, "V(" + node + ")", "V_" + node);
}

void yipTestPoint::ParseNetlistEntry(std::string& netlist, std::string&)
{
    const std::string vector = GetProperty(1);
    // Only device vectors are handled: "@R1[i]" gives device R1, the pattern "I(R1)" and the
    // default "I_R1". Other texts leave the name as it is.
    if (vector.empty() || vector[0] != '@')
        return;
    const std::size_t bracket = vector.find('[', 1);
    // A bracket at index 1 would leave an empty device name.
    if (bracket == std::string::npos || bracket < 2)
        return;
    const std::string device = vector.substr(1, bracket - 1);
    NameFromAlias(netlist, "I(" + device + ")", "I_" + device);
}

} // namespace browser
