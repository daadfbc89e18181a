// Traces and plot areas made by newplot, let and plot.
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

namespace graphdoc::testing {
namespace {

TEST(ScriptTraces, Smoke)
{
    ScriptDocuments s;
    for (const char* line : {"let t = vector(5)", "let v = t * 2", "plot v", "display"}) {
        s.run(line);
        std::cout << line << " -> " << s.doc().bridge()->pending_output() << "|\n";
        for (auto& n : ScriptDocuments::trace_names(s.doc().plots())) std::cout << "  shown " << n << "\n";
        for (auto& n : ScriptDocuments::trace_names(s.doc().pending_plots())) std::cout << "  pending " << n << "\n";
    }
    std::cout << s.shell.output << "\n";
    for (auto& n : ScriptDocuments::trace_names(s.doc().plots())) std::cout << "shown " << n << "\n";
    for (auto& n : ScriptDocuments::trace_names(s.doc().pending_plots())) std::cout << "pending " << n << "\n";
    std::cout << "w1=" << s.alias("w1") << " w2=" << s.alias("w2") << " out=" << s.doc().bridge()->pending_output() << "\n";
}

} // namespace
} // namespace graphdoc::testing
