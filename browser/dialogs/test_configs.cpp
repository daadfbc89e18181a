/*
 * Keeps the list of test configurations, pairs of a drawing configuration and a set-up, and
 * carries it between the document's Simulation records and the page. The drawing's lists must be
 * loaded before FillPairs, which looks up set-up positions in them. Add and Delete change the
 * pairs alone; the records follow when SyncSimulations runs. Records are freed by setting their
 * configuration to -1 and are not erased, so a later pair can take them over.
 */
#include "browser/dialogs/test_configs.h"

#include "browser/dialogs/measurement_tree.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "browser/parts/spice_text.h"

#include <algorithm>
#include <memory>

namespace browser {

std::string TestConfigExistsMessage(const std::string& pairText)
{
    return "The test configuration \"" + pairText + "\" already exists.";
}

bool TestConfigsEditor::LoadDrawingLists(SimControlDrawing& drawing)
{
    const bool haveSetups = ReloadSetupNames(drawing);
    // The number -1 both starts the walk and ends it. A drawing that answers 3, 5, 3 gives two
    // entries, because the second 3 stops the loop.
    configs_.clear();
    // A drawing that never ends its list, or names a configuration twice,
    // stops the walk.
    for (int config = drawing.NextConfig(-1); config != -1; config = drawing.NextConfig(config)) {
        const bool seen = std::any_of(configs_.begin(), configs_.end(),
                                      [config](const DrawingConfigEntry& e) { return e.number == config; });
        if (seen)
            break;
        configs_.push_back({drawing.ConfigName(config), config});
    }
    std::stable_sort(configs_.begin(), configs_.end(), [](const DrawingConfigEntry& a, const DrawingConfigEntry& b) {
        return ListTextLess(a.name, b.name);
    });
    return haveSetups;
}

bool TestConfigsEditor::ReloadSetupNames(SimControlDrawing& drawing)
{
    // Pairs refer to set-ups by position in this sorted list, so positions taken earlier hold only
    // while the list stays the same.
    setups_ = SplitSetupNames(drawing.SetupNames());
    std::stable_sort(setups_.begin(), setups_.end(), ListTextLess);
    return !setups_.empty();
}

int TestConfigsEditor::FindPrefix(const std::vector<std::string>& texts, const std::string& text)
{
    // The first hit in list order wins: "tran" finds "Transient". An empty text matches the first
    // entry of any list that has one.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i].size() >= text.size() && StrEqualNoCase(texts[i].substr(0, text.size()), text))
            return static_cast<int>(i);
    return -1;
}

void TestConfigsEditor::InsertPair(TestConfigPair pair)
{
    // The search gives the place after entries of equal text, so the list stays sorted and equal
    // texts keep the order in which they came.
    const auto at = std::upper_bound(pairs_.begin(), pairs_.end(), pair,
                                     [](const auto& a, const auto& b) { return ListTextLess(a.text, b.text); });
    pairs_.insert(at, std::move(pair));
}

void TestConfigsEditor::FillPairs(const SpiceDoc& doc, SimControlDrawing& drawing)
{
    pairs_.clear();
    for (const auto& record : doc.simulations) {
        if (!record || record->configNumber == -1)
            continue;
        // A configuration the drawing no longer names is not listed (so the
        // next synchronisation frees its record), and a listed one keeps
        // its own number: names that differ only in case stay apart.
        const std::string configName = drawing.ConfigName(record->configNumber);
        if (configName.empty())
            continue;
        TestConfigPair pair;
        pair.text = TestConfigText(configName, record->setupName);
        pair.configNumber = record->configNumber;
        // The exact name goes first because the prefix search ignores case: with "noise" before
        // "Noise", a record of "Noise" would otherwise get the position of "noise".
        const auto exact = std::find(setups_.begin(), setups_.end(), record->setupName);
        pair.setupIndex =
            exact != setups_.end() ? static_cast<int>(exact - setups_.begin()) : FindPrefix(setups_, record->setupName);
        InsertPair(std::move(pair));
    }
}

TestConfigAdd TestConfigsEditor::Add(int configRow, int setupRow, std::string* pairText)
{
    if (configRow < 0 || configRow >= static_cast<int>(configs_.size()) || setupRow < 0 ||
        setupRow >= static_cast<int>(setups_.size()))
        return TestConfigAdd::NeedBothSelections;
    const DrawingConfigEntry& config = configs_[static_cast<std::size_t>(configRow)];
    TestConfigPair pair;
    pair.text = TestConfigText(config.name, setups_[static_cast<std::size_t>(setupRow)]);
    pair.configNumber = config.number;
    pair.setupIndex = setupRow;
    // The text is handed out before the duplicate test, so the caller can name the pair when the
    // answer is AlreadyExists.
    if (pairText)
        *pairText = pair.text;
    const bool exists = std::any_of(pairs_.begin(), pairs_.end(),
                                    [&](const TestConfigPair& p) { return StrEqualNoCase(p.text, pair.text); });
    if (exists)
        return TestConfigAdd::AlreadyExists;
    InsertPair(std::move(pair));
    return TestConfigAdd::Added;
}

bool TestConfigsEditor::Delete(int row)
{
    if (row < 0 || row >= static_cast<int>(pairs_.size()))
        return false;
    // The record of the pair stays as it is until SyncSimulations finds it unclaimed.
    pairs_.erase(pairs_.begin() + row);
    return true;
}

void TestConfigsEditor::SyncSimulations(SpiceDoc& doc, SimControlDrawing& drawing) const
{
    // Before loading, the pair list may be empty, and going on would then free every record.
    if (!loaded)
        return;
    // Which records a pair holds, by position; records appended for new
    // pairs join at the end.
    std::vector<char> claimed(doc.simulations.size(), 0);
    std::string setupName;
    for (const TestConfigPair& pair : pairs_) {
        if (pair.setupIndex >= 0 && pair.setupIndex < static_cast<int>(setups_.size()))
            setupName = setups_[static_cast<std::size_t>(pair.setupIndex)];
        Simulation* freeRecord = nullptr;
        std::size_t freePosition = 0;
        bool held = false;
        std::size_t position = 0;
        for (auto& record : doc.simulations) {
            // A claimed record is passed over, so two equal pairs cannot share one. Null entries
            // are skipped too, but the position still advances to stay in step with claimed.
            if (record && !claimed[position]) {
                // The first free record is only remembered and the search goes on, since a record
                // that already holds this pair may come later and must win. With a free record at
                // 0 and the match at 2, record 2 is kept.
                if (record->configNumber == -1 && !freeRecord) {
                    freeRecord = record.get();
                    freePosition = position;
                }
                if (record->configNumber == pair.configNumber && record->setupName == setupName) {
                    claimed[position] = 1;
                    held = true;
                    break;
                }
            }
            ++position;
        }
        if (held)
            continue;
        // claimed grows along with the records, so the new record's position is the old length of
        // claimed.
        if (!freeRecord) {
            doc.simulations.push_back(std::make_unique<Simulation>());
            freeRecord = doc.simulations.back().get();
            freePosition = claimed.size();
            claimed.push_back(0);
        }
        claimed[freePosition] = 1;
        // Only these three fields are written; whatever else a reused record holds stays in it.
        freeRecord->configNumber = pair.configNumber;
        freeRecord->setupName = setupName;
        freeRecord->setupNumber = drawing.SetupNumber(setupName);
    }
    std::size_t position = 0;
    // Freeing waits until all pairs are placed, so a record dropped here can be taken over by a
    // later synchronisation but not by this one.
    for (auto& record : doc.simulations) {
        if (record && !claimed[position])
            record->configNumber = -1;
        ++position;
    }
}

} // namespace browser
