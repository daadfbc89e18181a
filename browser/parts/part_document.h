// What the part model asks of the browser document that owns the parts, and
// the library-wide settings the parts read. The browser document implements
// PartDocument; BasicPartDocument is a plain document of parts and models
// that serves tools and tests.
#pragma once

#include "browser/parts/model.h"
#include "browser/parts/stream_pass.h"
#include "platform/life_token.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class RuntimeClass;
}

namespace browser {

class Part;
class CConfig;
class PartSheetService;

// What the netlister tells the test points about the run it is writing.
struct ProbeRunState {
    // Analyses of the simulation set-up.
    bool ac = false;
    bool dc = false;
    bool op = false;
    bool tran = false;
    bool distortion = false;
    // Lines in the simulator's interactive command form.
    bool script = false;
    // No print lines while a remote run is set up.
    bool remoteRun = false;
    // While set, pin probes append their inserted sources to probeSources.
    bool collectingProbes = false;
    std::string probeSources;
};

// Reads a "Preferences" value of a profile (label templates "Tmpl_<class>").
using ProfileReader = std::function<std::string(const std::string& entry)>;
// The schematic editor's profile: what a document reads when it is given no
// reader, and what a part outside any document reads.
std::string ReadEditorPreferences(const std::string& entry);

// The label key lists of one document, by the class whose parts share each.
using ClassKeyLists = std::map<const platform::RuntimeClass*, std::vector<std::uint32_t>>;

class PartDocument {
public:
    virtual ~PartDocument() = default;

    ProbeRunState& probeRunState() { return probeRunState_; }
    // The tolerance definitions of the part being written, indexed by
    // property index: filled by its tolerance substitution and emptied by
    // Part::GetToleranceLines.
    std::vector<std::string>& toleranceDefinitions() { return toleranceDefinitions_; }

    // The profile the document's parts take their label templates from;
    // none: the schematic editor's. Give it before the parts ask.
    void SetProfileReader(ProfileReader reader) { profileReader_ = std::move(reader); }
    std::string ReadPreferencesProfile(const std::string& entry) const
    {
        return profileReader_ ? profileReader_(entry) : ReadEditorPreferences(entry);
    }
    // The label key lists of the part classes, by the class whose parts share
    // each; Part::GetClassKeys makes a class's list on first use.
    ClassKeyLists& classKeyLists() { return classKeyLists_; }

    // The part list: index = part id; entries may be null.
    virtual int partCount() const = 0;
    virtual Part* partAt(int index) const = 0;

    // The document's model list (null when it has none).
    virtual CModel* modelList() = 0;

    // The current configuration (null when none): it bridges mixed-signal
    // pins of the element lines.
    virtual CConfig* currentConfig() { return nullptr; }

    // Text to which readers of netlists and libraries append one line per problem.
    virtual std::string& conversionMessages() = 0;

    // Run flags, read in this priority by the run substitution.
    virtual bool monteCarloRun() const = 0;
    virtual bool sweepRun() const = 0;
    virtual bool optimizerRun() const = 0;
    // ".TOL" statements instead of "*TOL" comment lines.
    virtual bool toleranceStatements() const = 0;
    // The ".tol" definition lines collected from libraries.
    virtual std::vector<std::string>& toleranceLineList() = 0;

    // The lowest reference number not used by a live part of that letter.
    virtual int NextRefNumber(char letter) const;
    // Builds the part's package from the entry's "*pinout" and "*swap"
    // lines; returns whether a pinout was found.
    virtual int ReadPinoutAndSwap(const std::string& entry, const std::string& key);
    // Registers a new or re-loaded part (component, package, failure modes,
    // reference number, model, label).
    virtual void SetupNewPart(Part& part);
    // Takes the part out of its package (package, instance and gate become -1).
    virtual void ReleasePartFromPackage(Part& part);
    // The part's reference designator changed.
    virtual void ReferenceChanged(Part& part);
    // What the Label page's apply asks beyond its part. A new part number
    // of a packaged part (row key) becomes its package's and that of the
    // other parts in its slot, which are renumbered and redrawn.
    virtual void PartNumberEdited(Part& part, int key, const std::string& value);
    // The part's designator was applied (changed: it differs from the one
    // stored before): its package takes the designator's number and prefix,
    // and other parts that now carry it move on.
    virtual void DesignatorApplied(Part& part, bool changed);
    // A part of a multi-part type that is in no package joins a package of
    // that type.
    virtual void JoinComponentOfType(Part& part, const std::string& type);
    // The drawing redraws the part and gives it the part's symbol.
    virtual void RedrawPartWithSymbol(Part& part);
    // The optimiser ranges follow a part's optimisation value (model rows negated).
    virtual void OnOptimizeValueChanged(Part& part, int key, const std::string& text);
    // Marks the drawing modified.
    virtual void SetDirty();
    // How many live subcircuit calls use a subcircuit name.
    virtual int AddSubcktUse(const std::string& name) { return ++subcktUses_[name]; }
    virtual int DropSubcktUse(const std::string& name)
    {
        auto it = subcktUses_.find(name);
        if (it == subcktUses_.end())
            return 0;
        if (it->second > 0)
            --it->second;
        return it->second;
    }
    virtual int SubcktUseCount(const std::string& name) const
    {
        auto it = subcktUses_.find(name);
        return it == subcktUses_.end() ? 0 : it->second;
    }
    // Asks the user for a code-model parameter's text when no plug-in is at
    // hand (the "Enter Data" dialog); false on Cancel, and when the document
    // has no one to ask: the text stays.
    virtual bool EnterParameterText(std::string& /*text*/) { return false; }
    // The same for an expression ("Enter Expression").
    virtual bool EnterExpressionText(std::string& /*text*/) { return false; }
    // Whether X lines close an empty parameter list with " {  }" (the
    // launcher's parameter-evaluation option; on unless a netlist for the
    // simulator alone is written).
    virtual bool subcktParameterEvaluation() const { return true; }
    // The file-format version of the drawing the parts are written into,
    // for archives that carry none; -1 when unknown.
    virtual std::int32_t drawingFileVersion() const { return -1; }
    // Runs the property sheets of the document's parts; none: they answer
    // Cancel.
    virtual PartSheetService* partSheets() const { return nullptr; }
    // The native folder of the drawing the parts belong to, against which
    // the relative paths of their files are read; empty when unknown.
    virtual std::string drawingFolder() { return {}; }

    // The page index the drawing's next part property sheet opens on.
    int rememberedSheetPage = 0;

    // Expires when this document is destroyed: a parent drawing's
    // sub-assembly part keeps it beside its pointer to the open sub-drawing,
    // which the editor may close first.
    platform::LifeToken::Watch LifeWatch() const noexcept { return lifeToken_.watch(); }

private:
    platform::LifeToken lifeToken_;
    ProbeRunState probeRunState_;
    std::vector<std::string> toleranceDefinitions_;
    std::map<std::string, int> subcktUses_;
    ProfileReader profileReader_;
    ClassKeyLists classKeyLists_;
};

// A document of its own parts and models.
class BasicPartDocument : public PartDocument {
public:
    int partCount() const override { return static_cast<int>(parts.size()); }
    Part* partAt(int index) const override;
    CModel* modelList() override { return &models; }
    std::string& conversionMessages() override { return messages; }
    bool monteCarloRun() const override { return monteCarlo; }
    bool sweepRun() const override { return sweep; }
    bool optimizerRun() const override { return optimizer; }
    bool toleranceStatements() const override { return tolStatements; }
    std::vector<std::string>& toleranceLineList() override { return tolLines; }
    int ReadPinoutAndSwap(const std::string& entry, const std::string& key) override;
    void SetDirty() override { ++dirtyMarks; }
    CConfig* currentConfig() override { return config; }
    std::int32_t drawingFileVersion() const override { return drawingVersion; }
    bool subcktParameterEvaluation() const override { return parameterEvaluation; }
    bool EnterParameterText(std::string& text) override { return enterData && enterData(text); }
    bool EnterExpressionText(std::string& text) override { return enterExpression && enterExpression(text); }
    PartSheetService* partSheets() const override { return sheets; }
    std::string drawingFolder() override { return folder; }

    // Adds a part: it joins the document, gets the next part id and the
    // model list.
    Part& Add(std::unique_ptr<Part> part);

    std::vector<std::unique_ptr<Part>> parts;
    CModel models;
    std::string messages;
    bool monteCarlo = false;
    bool sweep = false;
    bool optimizer = false;
    bool tolStatements = false;
    std::vector<std::string> tolLines;
    int dirtyMarks = 0;
    CConfig* config = nullptr; // not owned
    std::int32_t drawingVersion = -1;
    bool parameterEvaluation = true;
    PartSheetService* sheets = nullptr; // not owned
    std::string folder;
    // What the user enters in the "Enter Data" dialog; none: Cancel.
    std::function<bool(std::string& text)> enterData;
    std::function<bool(std::string& text)> enterExpression;
    // Keys handed to ReadPinoutAndSwap, in order.
    std::vector<std::string> pinoutKeys;
};

// ---- library-wide state -------------------------------------------------

// Extra precision of FormatSpiceValue in the browser library.
inline constexpr int kLibraryDigits = 1;

// The install root in stored form with a trailing backslash.
const std::string& GetInstallDir();
// A path under the install root (given in its stored form, GetInstallDir())
// gets "..\" in the root's place; others stay as they are.
void MakeInstallRelative(std::string& path, std::string_view storedRoot);
// Paths stored install-relative are kept; a full path whose folder does not
// exist is looked up below the install root by the part after "\spice".
std::string ResolveInstallRelativePath(const std::string& path);
// "..\" at the start replaced by the install root.
std::string ExpandInstallPath(const std::string& path);

// Appends a ".tol" definition line unless one with the same second token
// (ignoring case) is there; 1 when appended.
int AddNameIfAbsent(std::vector<std::string>& lines, const std::string& line);

} // namespace browser
