// The "Browser" stream of a drawing file: the version text, the body of the
// document in the order its versions grew, and what loading checks and
// repairs afterwards.
#include "browser/netlist/spice_doc.h"

#include "browser/parts/test_point.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "symbols/versioned_archive.h"

#include <cstring>

namespace browser {

namespace {

// Four 8-byte fields fill the first 32 bytes. Four 32-bit integers bring a row to 48, and the
// older row carries only the first two, hence 40.
constexpr std::size_t kRowBytes = 48;
constexpr std::size_t kOldRowBytes = 40;

// Writes the integers low byte first by shifting, whatever the machine's byte order: a key of 258
// becomes 02 01 00 00. The four 8-byte fields are copied as they lie in memory. The buffer must
// hold 48 bytes with the tail, 40 without.
void PutRow(std::uint8_t* out, const OptimizerRange& r, bool withTail)
{
    std::memcpy(out, &r.upper, 8);
    std::memcpy(out + 8, &r.lower, 8);
    std::memcpy(out + 16, &r.nominal, 8);
    std::memcpy(out + 24, r.carriedBytes.data(), 8);
    const std::int32_t ints[4] = {r.key, r.partId, r.carriedTail[0], r.carriedTail[1]};
    for (int i = 0; i < (withTail ? 4 : 2); ++i)
        for (int b = 0; b < 4; ++b)
            out[32 + 4 * i + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(ints[i]) >> (8 * b));
}

// Mirrors PutRow offset by offset, so the two must change together. Without the tail, both
// carriedTail values come back as 0.
OptimizerRange GetRow(const std::uint8_t* in, bool withTail)
{
    OptimizerRange r;
    std::memcpy(&r.upper, in, 8);
    std::memcpy(&r.lower, in + 8, 8);
    std::memcpy(&r.nominal, in + 16, 8);
    std::memcpy(r.carriedBytes.data(), in + 24, 8);
    std::int32_t ints[4] = {0, 0, 0, 0};
    for (int i = 0; i < (withTail ? 4 : 2); ++i) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<std::uint32_t>(in[32 + 4 * i + b]) << (8 * b);
        ints[i] = static_cast<std::int32_t>(v);
    }
    r.key = ints[0];
    r.partId = ints[1];
    r.carriedTail = {ints[2], ints[3]};
    return r;
}

void SerializeRanges(platform::Archive& ar, std::vector<OptimizerRange>& rows, bool fullRows)
{
    const std::size_t size = fullRows ? kRowBytes : kOldRowBytes;
    if (ar.isStoring()) {
        // Both directions must use the same row size, since the stream holds a count and then bare
        // rows with no length of their own.
        ar.writeCount(rows.size());
        std::vector<std::uint8_t> buf(size);
        for (const auto& r : rows) {
            PutRow(buf.data(), r, fullRows);
            ar.write(buf.data(), size);
        }
        return;
    }
    const std::uint32_t n = ar.readCheckedCount(size);
    rows.clear();
    std::vector<std::uint8_t> buf(size);
    for (std::uint32_t i = 0; i < n; ++i) {
        ar.readExact(buf.data(), size);
        rows.push_back(GetRow(buf.data(), fullRows));
    }
}

// The browser data version that a stream's version text names.
std::int32_t DataVersionOfText(const std::string& versionText)
{
    if (versionText == "Test Data")
        return 1;
    char* end = nullptr;
    // strtol takes the leading number, and end equal to the start means there were no digits.
    // Values outside 1 to 1000 throw, including those that strtol clamps on overflow.
    const long v = std::strtol(versionText.c_str(), &end, 10);
    if (versionText.empty() || end == versionText.c_str() || v < 1 || v > 1000)
        throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                     "browser data with an unreadable version \"" + versionText + "\"");
    return static_cast<std::int32_t>(v);
}

// The format level of a drawing file format: from 3 on, components write
// their attributes and configurations their subcircuit fields.
int FormatLevelOf(std::int32_t f)
{
    // Formats 6 and 7 share level 3, 8 is level 4, and 9 is already level 6, so no format yields
    // level 5.
    return f == 7 ? 3 : f == 8 ? 4 : f - 3;
}

} // namespace

// Goes through the format level: format 12 is level 9 and gives data version 22, format 17 is
// level 14 and gives 24. A result of 0 means the format has no entry, and SerializeBrowser then
// keeps its current output version and level.
std::int32_t VersionForFormat(std::int32_t f)
{
    const int m = FormatLevelOf(f);
    if (m == 1)
        return 14;
    if (m == 2)
        return 16;
    if (m == 3)
        return 18;
    if (m >= 4 && m <= 6)
        return 20;
    if (m == 7 || m == 8)
        return 21;
    if (m == 9)
        return 22;
    if (m >= 10 && m <= 13)
        return 23;
    if (m == 14)
        return 24;
    return 0;
}

// Reads or writes the body with one sequence for both directions, so the order of the calls is the
// file layout. Each version test guards fields that older streams lack; on loading, skipped fields
// keep the values the document had. The version comes from the pass that the caller attached to
// the archive.
void SpiceDoc::Serialize(platform::Archive& ar)
{
    const int v = BrowserStreamPassOf(ar).dataVersion;
    if (v > 1) {
        platform::serializeObjectArray(ar, packages);
        platform::serializeObjectArray(ar, partArrays);
    }
    if (v > 2) {
        platform::serializeObjectList(ar, simulations);
        platform::serializeObjectList(ar, vectorLists);
        // The order of this table is the stored order; moving an entry would assign old files'
        // values to the wrong fields.
        std::int32_t* ints[] = {&runMode,
                                &measureAnalysis,
                                &carriedAfterAnalysis[0],
                                &carriedAfterAnalysis[1],
                                &monteCases,
                                &monteLots,
                                &carriedAfterLots[0],
                                &carriedAfterLots[1],
                                &paramAfterMonte,
                                &monteDistribution,
                                &includeOptimize,
                                &paramOptimize,
                                &paramAfterOptimize,
                                &includeTemplate,
                                &paramTemplate,
                                &includeSimulate,
                                &paramSimulate,
                                &includeSweep,
                                &paramSweep,
                                &paramAfterSweep,
                                &vectorOption};
        for (std::int32_t* p : ints)
            SerializeField(ar, *p);
    }
    if (v > 3)
        for (auto& s : runVars)
            SerializeField(ar, s);
    if (v > 4)
        SerializeField(ar, paramOverride);
    if (v > 6) {
        // A list must not write a test that is gone; the trees read count
        // themselves in their measurements' references.
        if (ar.isStoring())
            DropDeadFaultListTests(*this);
        platform::serializeObjectArray(ar, faultLists);
        if (ar.isLoading())
            TakeFaultTreeMeasureRefs(*this);
    }
    if (v > 18)
        platform::serializeStringArray(ar, controlLines);
    if (v > 20) {
        // Stored order: CMOS out high, CMOS in high, CMOS in low, CMOS out
        // low, ECL out high, ECL in high, ECL in low, ECL out low, TTL out
        // high, TTL in high, TTL in low, TTL out low.
        static constexpr int order[12] = {7, 6, 1, 2, 9, 8, 3, 4, 10, 11, 0, 5};
        // The table maps stored position to array index, so the first value in the stream belongs
        // to logicLevels[7] and the last to logicLevels[5].
        for (int i : order)
            SerializeField(ar, logicLevels[static_cast<std::size_t>(i)]);
        // Runs only once all twelve levels have been read.
        if (ar.isLoading())
            RebuildBridgeModels();
    }
    // Versions 22 and 23 use the 40-byte rows and later ones the 48-byte rows; version 21 and
    // below store no ranges at all.
    if (v > 23)
        SerializeRanges(ar, optimizerRanges, true);
    else if (v == 22 || v == 23)
        SerializeRanges(ar, optimizerRanges, false);
    models.serialize(ar);
    subckts.serialize(ar);
    platform::serializeObjectArray(ar, configs);
    platform::serializeObjectArray(ar, carriedObjectsAfterConfigs);
    if (ar.isStoring()) {
        ar.writeCount(parts.size());
        // Empty slots are written as null objects instead of being skipped, because parts are
        // addressed by their index in this array.
        for (const auto& part : parts)
            if (part)
                WritePartObject(ar, *part);
            else
                ar.writeObject(nullptr);
    } else {
        parts.clear();
        const std::uint32_t n = ar.readCheckedCount(2);
        for (std::uint32_t i = 0; i < n; ++i)
            parts.push_back(ar.readOwnedObject<Part>());
    }
    platform::serializeDWordArray(ar, netlistedConfigs);
    platform::serializeObjectArray(ar, carriedObjectsAfterNetlisted);
    SerializeField(ar, currentConfigNumber);
    if (ar.isLoading()) {
        PartListsChanged();
        // Loaded records point into this document.
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i]) {
                parts[i]->document = this;
                if (auto* x = dynamic_cast<xSubckt*>(parts[i].get()); x && !SubAssemblyOf(x))
                    x->subcktList = &subckts;
            }
    }
}

// Stores or loads the version text followed by the body it governs. A load then switches to the
// stored configuration and validates the drawing's parts before any repair. It returns false if a
// part is invalid, which leaves out the repairs, the reset of changeCount and the launcher
// connection.
bool SpiceDoc::SerializeBrowser(platform::Archive& ar)
{
    const std::string projectName = drawing.IsAttached() ? drawing.GetProjName() : std::string();
    browserDataSerialized = true;
    std::string versionText;
    if (ar.isLoading()) {
        ar >> versionText;
    } else {
        const std::int32_t f = symbols::archiveVersion(ar);
        // An unmapped format leaves both output settings as they were, so the text written below
        // still names the version the body is written in.
        if (const std::int32_t v = VersionForFormat(f); v != 0) {
            outputBrowserVersion = v;
            outputFormatLevel = FormatLevelOf(f);
        }
        versionText = std::to_string(outputBrowserVersion);
        ar << versionText;
        netlistDirty = 1;
    }
    {
        const BrowserStreamPass pass(DataVersionOfText(versionText), outputFormatLevel, true);
        dataVersionInForce = pass.dataVersion;
        // Attaches the pass to the archive for this block, which is where Serialize looks up its
        // data version.
        platform::ArchivePassScope passScope(ar, pass);
        Serialize(ar);
    }
    if (ar.isLoading()) {
        SwitchConfig(currentConfigNumber);
        RestoreOptimizeValues();
        FixSubcktNames();
        std::string lines;
        const int drawingConfig = drawing.IsAttached() ? drawing.GetConfig() : currentConfigNumber;
        // Only parts of the drawing's configuration are checked here, and all their errors are
        // gathered into one message; RevalidateLoadedParts later visits every part.
        for (int i : PartsInConfig(drawingConfig)) {
            Part* p = partAt(i);
            if (!p)
                continue;
            if (!p->document)
                p->document = this;
            const int pins = drawing.IsAttached() ? drawing.GetNumPins(i) : 0;
            const int code = ValidatePart(i, pins);
            if (code == 0)
                continue;
            if (!lines.empty())
                lines += "\r\n";
            lines += "    Part " + p->refDes + " error: " + ValidationText(code);
        }
        if (!lines.empty()) {
            platform::messages().show(
                "This file contains errors.\r\nThe following parts must be replaced before it can be run:\r\n" + lines,
                "ERROR: InvalidParts", platform::mb::Ok | platform::mb::IconError);
            return false;
        }
        RevalidateLoadedParts();
        RepairPackageInstances();
    }
    changeCount = 0;
    const std::string path = drawing.IsAttached() ? drawing.GetProjPathName() : std::string();
    launcherLink.Connect(projectName, path, 0);
    return true;
}

// Hands out the output version and level last settled by SerializeBrowser, together with whether
// that method has run on this document.
BrowserStreamPass SpiceDoc::ClipboardPass() const
{
    return BrowserStreamPass(outputBrowserVersion, outputFormatLevel, browserDataSerialized);
}

// Returns 0 for a usable part, otherwise the code of the first check that fails. The order
// matters: the index, null and deleted checks (1 to 3) must pass before the part's rows and data
// are examined.
int SpiceDoc::ValidatePart(int partId, int pinCount)
{
    if (partId < 0 || partId >= partCount())
        return 1;
    Part* p = partAt(partId);
    if (!p)
        return 2;
    if (p->deletedState != 0)
        return 3;
    int nodeRows = 0, connected = 0;
    for (int row = 1; row < p->instanceRowCount; ++row) {
        const PartPropertyEntry& e = p->InstanceRow(row);
        if (!IsNodeMode(e.mode))
            continue;
        ++nodeRows;
        const std::string value = p->GetProperty(row);
        const std::string name = e.name ? e.name : "";
        // A row counts as connected only if it has a real value and a name that does not begin
        // with '#'; every node row still counts in nodeRows.
        if (value != kNone && value != kUnknown && !name.empty() && name[0] != '#')
            ++connected;
    }
    // The symbol's pin count must lie between the connected rows and all node rows. With 5 node
    // rows and 3 connected, 3 to 5 pins pass, while 2 or 6 give code 4.
    if (pinCount > nodeRows || pinCount < connected)
        return 4;
    if (CheckComponentData(*p, false))
        return 5;
    if (auto* x = dynamic_cast<xSubckt*>(p); x && !SubAssemblyOf(x)) {
        // A private definition takes precedence over the library one. Comparing names as well as
        // indices catches an index that now points at a different subcircuit.
        if (x->privateIndex >= 0) {
            const SubCkt* s = subckts.at(x->privateIndex);
            if (!s || s->name != x->privateName)
                return 6;
        } else {
            const SubCkt* s = subckts.at(x->libraryIndex);
            if (!s || s->name != x->name)
                return 7;
        }
    }
    return 0;
}

// Rebuilds what can be derived after a load: part ids and back pointers, reference numbers,
// package labels, use counts and package slots. Links are restored first, then uses are counted
// from the parts that remain, and finally slots of missing parts are cleared.
void SpiceDoc::RevalidateLoadedParts()
{
    for (int i = 0; i < partCount(); ++i) {
        Part* p = partAt(i);
        if (!p)
            continue;
        p->partId = i;
        p->document = this;
        const std::size_t digit = p->refDes.find_first_of("0123456789");
        if (digit != std::string::npos) {
            // Takes the number at the first digit, so "R12" gives 12 and "Q7A" gives 7. A
            // designator without digits, or with zero there, leaves refNumber alone.
            const int n = std::atoi(p->refDes.c_str() + digit);
            if (n > 0 && n != p->refNumber)
                p->refNumber = n;
        }
        // An index past the end of the package list is cut to -1, meaning no package.
        if (p->packageIndex >= static_cast<int>(partArrays.size())) {
            p->packageIndex = -1;
        } else if (p->packageIndex >= 0) {
            PartArray& pa = *partArrays[static_cast<std::size_t>(p->packageIndex)];
            if (pa.refNumber != p->refNumber) {
                pa.refNumber = p->refNumber;
                std::string label = p->refDes;
                const std::size_t last = label.find_last_of("0123456789");
                // Drops what follows the last digit, such as a gate letter: "U3A" labels the
                // package "U3". A label with no digit, or with its only digit in front, stays
                // whole.
                if (last != std::string::npos && last > 0)
                    label.erase(last + 1);
                pa.refDes = label;
            }
        }
        if (auto* x = dynamic_cast<xSubckt*>(p); x && !SubAssemblyOf(x))
            x->subcktList = &subckts;
    }
    // -1 marks a definition that no part uses. The counting below lifts it to 0 before the first
    // increment, so a used definition ends at 1 or more.
    for (int i = 0; i < models.count(); ++i)
        if (Model* m = models.at(i))
            m->useCount = -1;
    for (int i = 0; i < subckts.count(); ++i)
        if (SubCkt* s = subckts.at(i))
            s->useCount = -1;
    auto countModel = [&](Part& p) {
        if (p.modelIndex < 0)
            return;
        Model* m = models.at(p.modelIndex);
        if (!m) {
            platform::messages().show("Error reading model data for " + p.refDes, "", platform::mb::Ok);
            // Clears the dangling index after telling the user, so the part no longer refers to a
            // missing model.
            p.modelIndex = -1;
            return;
        }
        if (m->useCount < 0)
            m->useCount = 0;
        ++m->useCount;
    };
    auto countSubckt = [&](Part& p, int index, bool report) {
        if (index < 0)
            return;
        SubCkt* s = subckts.at(index);
        if (!s) {
            if (report)
                platform::messages().show("Error reading subcircuit data for " + p.refDes, "", platform::mb::Ok);
            return;
        }
        if (s->useCount < 0)
            s->useCount = 0;
        ++s->useCount;
    };
    for (auto& pp : parts) {
        // Deleted parts do not keep a model or subcircuit in use.
        if (!pp || pp->deletedState != 0)
            continue;
        countModel(*pp);
        if (auto* x = dynamic_cast<xSubckt*>(pp.get()); x && x->letter == 'X') {
            countSubckt(*x, x->libraryIndex, true);
            // Equal indices would count the same subcircuit twice for one part. A missing private
            // subcircuit passes without a message, unlike a missing library one.
            if (x->privateIndex != x->libraryIndex)
                countSubckt(*x, x->privateIndex, false);
        }
    }
    // Package instances lose slots of parts that are gone.
    for (auto& pa : partArrays) {
        if (!pa)
            continue;
        for (std::size_t i = 0; i < pa->instances.size();) {
            auto& gateSlots = pa->instances[i]->gateParts;
            bool live = false;
            for (auto& s : gateSlots) {
                // Slots are unsigned, but an empty one holds 0xFFFFFFFF, which reads as -1 when
                // signed; the sign tests tell empty slots from part ids.
                const Part* p = partAt(static_cast<std::int32_t>(s));
                if (static_cast<std::int32_t>(s) >= 0 && (!p || p->deletedState != 0))
                    s = 0xFFFFFFFFu;
                else if (static_cast<std::int32_t>(s) >= 0)
                    live = true;
            }
            // An instance goes when no slot holds a live part: slots of 4 and empty, with part 4
            // deleted, become two empty ones. The index advances only when nothing was erased,
            // since erasing moves the next instance into place.
            if (gateSlots.empty() || !live)
                pa->instances.erase(pa->instances.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        // The package entry itself stays, blanked, because parts refer to packages by position and
        // removing it would shift the later ones.
        if (pa->instances.empty()) {
            pa->partNumber.clear();
            pa->refDes.clear();
            pa->refNumber = -1;
        }
    }
}

} // namespace browser
