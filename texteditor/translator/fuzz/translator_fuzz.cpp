// libFuzzer target for the PSpice translator: arbitrary bytes are read as a
// netlist and translated twice. Any text must translate or stop; a crash, a
// sanitizer report, two translations that differ, or a stop whose last line
// is not an error line is a finding.
#include "texteditor/translator/pspice_translator.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    texteditor::LineStore store;
    store.LoadBytes(text);
    texteditor::LineStoreStatementSource source(store);
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    texteditor::VectorTarget first;
    texteditor::VectorTarget second;
    const bool completed = translator.TranslateLines(source, first);
    if (translator.TranslateLines(source, second) != completed || first.lines != second.lines)
        std::abort();
    if (!completed && (first.lines.empty() || first.lines.back().find(" >> ") == std::string::npos))
        std::abort();
    return 0;
}
