// A drawing for the simulation control's rules: configurations and set-ups
// by number and name, the checked set-up, and a record of what the rules
// asked the drawing to do.
#pragma once

#include "browser/dialogs/sim_control.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace browsertest {

class StubSimDrawing : public browser::SimControlDrawing {
public:
    std::map<int, std::string> configNames{{0, "Default"}};
    std::map<int, std::string> setups{{1, "Setup1"}};
    int current = 0;
    std::string checked = "Setup1";
    bool dirty = false;
    int selectedPart = -1;
    int saveDataAnswer = 0;
    // What the rules did, in order ("config <name>", "setup <name>",
    // "select <n>", "redraw <n>", "pick <n>", "edit <name>", "set <n>").
    std::vector<std::string> calls;
    browser::SpiceDoc* doc = nullptr; // takes a selected configuration as current

    int CurrentConfig() override { return current; }
    std::string ConfigName(int config) override
    {
        const auto it = configNames.find(config);
        return it == configNames.end() ? std::string() : it->second;
    }
    int NextConfig(int config) override
    {
        const auto it = config < 0 ? configNames.begin() : configNames.upper_bound(config);
        return it == configNames.end() ? -1 : it->first;
    }
    std::string CheckedSetupName() override { return checked; }
    std::string SetupNames() override
    {
        std::string text;
        for (const auto& [number, name] : setups)
            text += name + "\n";
        return text;
    }
    int SetupNumber(const std::string& name) override
    {
        for (const auto& [number, setupName] : setups)
            if (setupName == name)
                return number;
        return -1;
    }
    std::string SetupName(int number) override
    {
        const auto it = setups.find(number);
        return it == setups.end() ? std::string() : it->second;
    }
    void SetConfigByName(const std::string& name) override { calls.push_back("config " + name); }
    void SetSetup(const std::string& name) override { calls.push_back("setup " + name); }
    bool Dirty() override { return dirty; }
    int FirstSelectedPart() override { return selectedPart; }
    void SelectDocumentConfig(int config) override
    {
        calls.push_back("select " + std::to_string(config));
        if (doc) {
            doc->currentConfigNumber = config;
            doc->selectedConfig = config;
        }
    }
    void SetConfig(int config) override { calls.push_back("set " + std::to_string(config)); }
    void EditSetup(const std::string& name) override { calls.push_back("edit " + name); }
    int SaveDataChoice(int) override { return saveDataAnswer; }
    void RedrawPart(int part) override { calls.push_back("redraw " + std::to_string(part)); }
    void SelectPart(int part) override { calls.push_back("pick " + std::to_string(part)); }
};

// Appends a test configuration record to a document.
inline browser::Simulation& AddSimulationRecord(browser::SpiceDoc& doc, int config, int setupNumber,
                                                const std::string& setupName)
{
    auto record = std::make_unique<browser::Simulation>();
    record->configNumber = config;
    record->setupNumber = setupNumber;
    record->setupName = setupName;
    doc.simulations.push_back(std::move(record));
    return *doc.simulations.back();
}

} // namespace browsertest
