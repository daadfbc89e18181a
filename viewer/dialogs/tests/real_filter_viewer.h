// A headless viewer whose Add Waveform dialog creates its filters by ProgID
// from an install root of the tests (the build's staged root or a root of
// the filter's own): one document, active, with its interpreter.
#pragma once

#include "testsupport/install_root_scope.h"
#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/add_trace_model.h"
#include "viewer/dialogs/filter_list.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace addtrace_test {

// The root of the tests' own in which the listing filter is registered.
inline std::string PellmarkTestRoot()
{
    return std::filesystem::path(KORVALEN_BIN_DIR).parent_path() / "test-roots" / "pellmark";
}

inline const std::vector<viewerdlg::FilterEntry> kListingFilterOnly = {
    {"Trova.PellmarkFilter", "Spice Output Files (.OUT)"}};

struct RealFilterViewer {
    RealFilterViewer(const std::string& root_folder, const std::vector<viewerdlg::FilterEntry>& filters)
        : root(root_folder)
    {
        EXPECT_TRUE(doc.OnNewDocument());
        doc.Bridge()->Activate(true);
        program.SetActiveDocument(&doc);
        viewerdlg::FilterList list;
        list.LoadFrom({}, filters);
        model.LoadFilterListFrom(list);
    }

    testsupport::InstallRootScope root;
    testsupport::TemporaryHive hive;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    graphdoc::CTrovaDoc doc{program};
    viewerdlg::AddTraceHost host;
    viewerdlg::CAddTraceModel model{program, host};
};

} // namespace addtrace_test
