// The amplifier drawing the board export and layout database tests share.
#pragma once

#include "fake_drawing.h"

#include "browser/exports/board_design.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace browsertest {

using namespace browser;

// The amplifier: an input divider into one section of a dual op-amp in a
// DIP8 package (its supply pins named in the pinout), a feedback resistor,
// a second section of the same package, and a decoupling capacitor.
struct BoardFixture {
    Drawing d;
    int r1 = -1, r2 = -1, c1 = -1, xa = -1, xb = -1;

    explicit BoardFixture(CBrowserApp& app = LibraryApp()) : d(app)
    {
        d.fake->name = "amp";
        d.fake->path = "/work/amp.drw";
        r1 = AddPart(d, "R", "10k", {"IN", "INV"});
        r2 = AddPart(d, "R", "100k", {"INV", "OUT"});
        c1 = AddPart(d, "C", "1u", {"V+", "0"});
        xa = AddDualOpAmp({"0", "INV", "OUT"});
        xb = AddDualOpAmp({"0", "FB2", "FB2"});
        SetProperty(r1, kRowPartNumber, "RC0805");
        SetProperty(r2, kRowPartNumber, "RC0805");
        SetProperty(r1, kRowType, "0805");
        SetProperty(r2, kRowType, "0805");
        d.doc->SelectConfig(0);
    }

    int AddDualOpAmp(std::vector<std::string> nodes) { return AddOpAmp("DUALOP", "dual.lib", std::move(nodes)); }

    int AddOpAmp(const char* model, const char* library, std::vector<std::string> nodes)
    {
        return AddLibrarySubcircuit(d, model, std::string(KORVALEN_TEST_DATA) + "/" + library, std::move(nodes));
    }

    void SetProperty(int id, const char* rowName, const std::string& value)
    {
        Part& p = *d.doc->partAt(id);
        for (int row = 0; row < p.instanceRowCount; ++row)
            if (const char* n = p.InstanceRow(row).name; n && std::string(n) == rowName)
                p.SetProperty(row, value);
    }

    BoardDesign Collect(bool zones = false)
    {
        std::string error;
        BoardCollectOptions options;
        options.zones = zones;
        auto design = CollectBoardDesign(*d.doc, 0, options, error);
        EXPECT_TRUE(design) << error;
        return design ? *design : BoardDesign{};
    }
};

} // namespace browsertest
