// The rules of the "Test Configurations" page, without windows: which
// pairs of drawing configuration and simulator set-up are test
// configurations. The page lists the drawing's configurations and set-ups
// and the pairs; Add and Delete change the pairs, and a synchronisation
// writes them back into the document's Simulation records: a pair keeps
// the record of its configuration and set-up, else takes a free record
// (with its runs and tests), else a new one; records whose pair left the
// list are freed (configuration -1).
//
// Each pair keeps its configuration number and set-up position as whole
// integers, so any configuration number the drawing gives survives.
#pragma once

#include "browser/dialogs/sim_control.h"

#include <string>
#include <vector>

namespace browser {

class SpiceDoc;

inline constexpr const char* kTestConfigCaption = "Test Configuration";
inline constexpr const char* kSelectBothMessage = "Please Make selection from both the configuration and setup lists";
inline constexpr const char* kNothingToDeleteMessage = "Nothing has been selected to delete";
// "The test configuration \"<pair>\" already exists."
std::string TestConfigExistsMessage(const std::string& pairText);

// A drawing configuration as its list shows it.
struct DrawingConfigEntry {
    std::string name;
    int number = -1;
};

// A pair: its text, the configuration number and the set-up's position in
// the set-up list (-1: none).
struct TestConfigPair {
    std::string text;
    int configNumber = -1;
    int setupIndex = -1;
};

enum class TestConfigAdd { Added, NeedBothSelections, AlreadyExists };

class TestConfigsEditor {
public:
    // The set-up names and configurations of the drawing; true when the
    // drawing has set-up names.
    bool LoadDrawingLists(SimControlDrawing& drawing);
    // Takes the set-up names again (an activation before any were known).
    bool ReloadSetupNames(SimControlDrawing& drawing);

    // Rebuilds the pairs from the document's records: each record of a
    // configuration the drawing names, with its set-up's position (the
    // name itself, else the first that starts with it without regard to
    // case).
    void FillPairs(const SpiceDoc& doc, SimControlDrawing& drawing);

    // Adds the pair of a configuration and a set-up (positions in their
    // lists, -1 for no selection); `pairText` gets its text.
    TestConfigAdd Add(int configRow, int setupRow, std::string* pairText = nullptr);
    // Removes a pair; false when the row is not a pair.
    bool Delete(int row);

    // Writes the pairs into the document's records (only once loaded).
    void SyncSimulations(SpiceDoc& doc, SimControlDrawing& drawing) const;

    const std::vector<std::string>& setupNames() const { return setups_; }
    const std::vector<DrawingConfigEntry>& configs() const { return configs_; }
    const std::vector<TestConfigPair>& pairs() const { return pairs_; }

    // Set once the lists are filled; cleared by OK and Cancel.
    bool loaded = false;

private:
    // The first entry of a sorted list whose text starts with `text`,
    // without regard to case; -1 when none.
    static int FindPrefix(const std::vector<std::string>& texts, const std::string& text);
    void InsertPair(TestConfigPair pair);

    std::vector<std::string> setups_;         // sorted without regard to case
    std::vector<DrawingConfigEntry> configs_; // sorted by name without regard to case
    std::vector<TestConfigPair> pairs_;       // sorted by text without regard to case
};

} // namespace browser
