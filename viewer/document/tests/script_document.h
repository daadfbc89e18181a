// A headless viewer program with graph documents that run scripts, for the
// tests of script commands, callbacks and the bridge.
#pragma once

#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace graphdoc::testing {

// A document whose shown cursors a test chooses (all shown by default).
class ScriptTestDoc : public CTrovaDoc {
public:
    using CTrovaDoc::CTrovaDoc;
    bool ShowsCursor(int n) const override { return !hidden_cursors.count(n); }
    std::set<int> hidden_cursors;
};

class ScriptDocuments {
public:
    ScriptDocuments() { add(); }
    ScriptTestDoc& add()
    {
        docs.push_back(std::make_unique<ScriptTestDoc>(program));
        docs.back()->OnNewDocument();
        program.SetActiveDocument(docs.back().get());
        return *docs.back();
    }
    ScriptTestDoc& doc(std::size_t i = 0) { return *docs.at(i); }
    // Runs the text in the document (the active one by default).
    int run(const std::string& text, std::size_t i = 0)
    {
        program.SetActiveDocument(&doc(i));
        return doc(i).Bridge()->Execute(text);
    }
    // Gives the text's lines to the interpreter in the document's context,
    // without a bridge run around them.
    void evaluate(const std::string& text, std::size_t i = 0)
    {
        script::ActiveScriptContext own(doc(i).Bridge()->Context());
        std::string rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find("\r\n");
            script::cp_evloop(rest.substr(0, end));
            rest = end == std::string::npos ? std::string() : rest.substr(end + 2);
        }
    }
    // The traces' y names of every plot (shown ones, then pending ones).
    static std::vector<std::string> trace_names(const std::list<graph::CGraphPlot*>& plots)
    {
        std::vector<std::string> names;
        for (const graph::CGraphPlot* p : plots)
            for (const graph::CGraphTrace* t : p->Traces())
                names.push_back(p->GetName() + ":" + t->GetVectorName(0) + "," + t->GetVectorName(1) + "/" +
                                std::to_string(t->GetWaveNumber()));
        return names;
    }
    // The value of an alias in the document's context ("" when it has none).
    std::string alias(const std::string& name, std::size_t i = 0)
    {
        script::ActiveScriptContext own(doc(i).Bridge()->Context());
        for (const auto& [alias, value] : script::vector_alias_list())
            if (alias == name)
                return value;
        return {};
    }

    testsupport::TemporaryHive hive;
    RecordingViewerShell shell;
    ViewerProgram program{&shell};
    std::vector<std::unique_ptr<ScriptTestDoc>> docs;
};

} // namespace graphdoc::testing
