// One paint of the text view scrolled to the last line of a 1,000,000-line
// netlist (800 by 600, offscreen), beside Qt's own plain-text editor
// painting the same text at the same place; and Select All + Copy text of
// the whole document.
#include "texteditor/text_document.h"
#include "texteditor/view/ui/text_view.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The three benchmarks share one netlist string, built by whichever runs first and kept until the
// program ends. The two paint benchmarks load it, size and show their widget and scroll to the end
// before timing, so the loop holds only the render into an image. The copy benchmark works on the
// document store through an editor, with no window.
constexpr int kLines = 1'000'000;

std::string MillionLineNetlist()
{
    std::string text;
    // The longest line, for i = 999999, takes 29 bytes with its CR LF, so 32 per line avoids any
    // reallocation.
    text.reserve(std::size_t(kLines) * 32);
    for (int i = 0; i < kLines; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " 1k\r\n";
    return text;
}

const std::string& Netlist()
{
    static const std::string text = MillionLineNetlist();
    return text;
}

void TextViewPaintAtLastLine(benchmark::State& state)
{
    texteditor::CLexmo5Doc doc;
    doc.Store().LoadBytes(Netlist());
    texteditor::TextViewShared shared;
    shared.defaultFont = QFont(QStringLiteral("Monospace"));
    shared.defaultFont.setPixelSize(13);
    texteditor::CLexmo5View view(doc, shared);
    view.resize(800, 600);
    view.show();
    // The caret has to be at the end before the next call, which scrolls to wherever it stands.
    view.Editor().CollapseSelection(doc.Store().EndPos());
    view.EnsureCaretVisible(false);
    QImage target(view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        view.viewport()->render(&target);
    state.counters["lines"] = doc.Store().LineCount();
}
BENCHMARK(TextViewPaintAtLastLine)->Unit(benchmark::kMillisecond);

void ReferencePlainTextEditPaintAtLastLine(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setFont(QFont(QStringLiteral("Monospace")));
    edit.setPlainText(QString::fromLatin1(Netlist().data(), qsizetype(Netlist().size())));
    edit.resize(800, 600);
    edit.show();
    // The scroll range depends on the text and the viewport's height, so the maximum is read after
    // both are set.
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    QImage target(edit.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        edit.viewport()->render(&target);
}
BENCHMARK(ReferencePlainTextEditPaintAtLastLine)->Unit(benchmark::kMillisecond);

void SelectAllAndCopyText(benchmark::State& state)
{
    texteditor::CLexmo5Doc doc;
    doc.Store().LoadBytes(Netlist());
    texteditor::ViewEditor editor(doc.Store());
    for (auto _ : state) {
        editor.SelectAll();
        const std::string copied = editor.SelectedText(texteditor::LineEnd::Lf);
        benchmark::DoNotOptimize(copied.data());
    }
    // The rate counts the source bytes, CR LF included, although the copy is requested with LF
    // ends.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Netlist().size()));
}
BENCHMARK(SelectAllAndCopyText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Only an unset variable is replaced, and this must happen before QApplication reads it; one
    // set to an empty string is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
