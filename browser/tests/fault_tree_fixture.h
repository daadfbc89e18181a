// A drawing with 12 failures (four resistors with three failure modes each,
// some weights left empty) and a test configuration whose three tests
// measure six values, with the result every failure gave: the input of the
// fault-tree tests and of the report goldens.
#pragma once

#include "fake_drawing.h"

#include "browser/netlist/fault_tree.h"
#include "browser/netlist/spice_doc.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace faulttreefixture {

using namespace browser;

// Per measurement, one character per failure: 'h' far above the limits,
// 'H' just above, 'l' below, '.' within. Nominal 10, limits 9 .. 11.
inline const char* const kResultRows[6] = {
    "hhhhhh......", "hhh...hHh...", "h..h..h..h..", "..l..l..l..l", "ll....ll....", ".l.l.l.l.l.l",
};

inline double ResultValue(char c)
{
    switch (c) {
    case 'h': return 20.0;
    case 'H': return 11.5;
    case 'l': return 5.0;
    default: return 10.0;
    }
}

// A folder made afresh in the process's temporary folder for the reports a
// test writes, removed with the object.
struct ReportFolder {
    std::filesystem::path path;
    ReportFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fault-tree-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~ReportFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;
};

struct FaultTreeFixture {
    browsertest::Drawing drawing;
    Simulation* simulation = nullptr; // owned by the document
    std::vector<CTest*> tests;
    std::vector<std::int32_t> failures; // the 12, selected
    std::vector<std::unique_ptr<AmbiguityGroup>> groups;
    std::vector<AmbiguityGroup*> candidates;
    AmbiguityGroup start; // NoFault and the 12

    SpiceDoc& doc() { return *drawing.doc; }

    explicit FaultTreeFixture(FailureStateKind kind = FailureStateKind::Tertiary)
    {
        static const char* const kModeNames[3] = {"short", "open", "drift"};
        static const char* const kModeWeights[3] = {"", "", "2"};
        for (int r = 0; r < 4; ++r) {
            const int id = browsertest::AddPart(drawing, "R", "1k", {"n" + std::to_string(r), "0"});
            Part* p = drawing.doc->partAt(id);
            p->failures.clear();
            for (int m = 0; m < 3; ++m) {
                auto mode = std::make_unique<Failure>();
                mode->name = kModeNames[m];
                mode->weight = kModeWeights[m];
                p->failures.push_back(std::move(mode));
                failures.push_back(MakeFailureId(id, m, true));
            }
        }
        auto sim = std::make_unique<Simulation>();
        sim->configNumber = 0;
        sim->faultSelection = failures;
        SimRun* run = sim->GetRun(static_cast<int>(AnalysisKind::TRAN));
        static const char* const kTestNames[3] = {"Trise", "Gain", "Idd"};
        static const char* const kTestTexts[3] = {"Rise time of out   ", "Gain at 1 kHz", "Supply current"};
        for (int t = 0; t < 3; ++t) {
            auto test = std::make_unique<CTest>();
            test->owner = sim.get();
            test->ownerRun = run;
            test->name = test->userName = kTestNames[t];
            test->description = kTestTexts[t];
            for (int k = 0; k < 2; ++k) {
                auto m = std::make_unique<CMeasure>();
                m->test = test.get();
                m->nominal = 10.0;
                m->vectorIndex = t * 2 + k;
                m->SetFailureResult(kNoFault, 10.0, 0);
                const char* row = kResultRows[t * 2 + k];
                for (std::size_t f = 0; f < failures.size(); ++f)
                    m->SetFailureResult(failures[f], ResultValue(row[f]), 0);
                test->measurements.push_back(std::move(m));
            }
            tests.push_back(test.get());
            run->tests.push_back(std::move(test));
        }
        // The vectors the measurements name, by their vector index.
        auto vectors = std::make_unique<VectorList>();
        vectors->configNumber = 0;
        for (const char* name : {"v(out)", "v(mid)", "vdb(out)", "vp(out)", "i(vdd)", "i(vss)"}) {
            vectors->references.push_back(std::make_unique<ScriptVec>());
            vectors->references.back()->name = name;
        }
        drawing.doc->vectorLists.push_back(std::move(vectors));
        simulation = sim.get();
        drawing.doc->simulations.push_back(std::move(sim));
        for (CTest* t : tests)
            MakeAmbiguityGroups(*t, kind, groups);
        for (auto& g : groups)
            candidates.push_back(g.get());
        start.members.push_back(kNoFault);
        start.members.insert(start.members.end(), failures.begin(), failures.end());
    }

    // A fault list over the three tests (sequence 1) with its tree built
    // from the starting set.
    std::unique_ptr<FaultList> BuildList(const FaultTreeSettings& settings)
    {
        auto list = std::make_unique<FaultList>();
        list->name = "Output stage";
        list->description = "Twelve failures, six measurements";
        list->timeStamp = "17 Dec 26, 09:00";
        list->kind = settings.kind;
        for (CTest* t : tests) {
            list->tests.push_back(t);
            list->sequenceNumbers.push_back(1);
        }
        list->startingSet.CopyFrom(start);
        list->root = std::make_unique<FaultTreeNode>();
        list->root->BuildSubtree(&list->startingSet, candidates, doc(), list->noFaultWeight, settings);
        return list;
    }
};

} // namespace faulttreefixture
