// The text view opening a file that is one 50 MB line: the document read
// from disk, the view shown (800 by 600, offscreen) and painted at the
// line's start, then Ctrl+End and a paint at its end; beside the same for a
// 50 MB file of ordinary netlist lines, and beside reading the file's bytes
// once in the same run (`reference_s`), against the bar of 2 s. The paints
// must put ink on the window (`ink_start`, `ink_end`: dark pixels).
#include "texteditor/text_document.h"
#include "texteditor/view/ui/text_view.h"

#include "file_read_reference.h"
#include "scratch_folder.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr double kBarSeconds = 2.0;
constexpr std::size_t kFileBytes = 50u << 20;

int InkPixels(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return ink;
}

void OpenAndShow(benchmark::State& state, const std::string& text)
{
    const ScratchFolder folder("korvalen_long_line_bench_");
    const std::string path = (folder.path / "deck.cir").string();
    std::ofstream(path, std::ios::binary) << text;
    double seconds = 0;
    int inkStart = 0;
    int inkEnd = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        texteditor::CLexmo5Doc doc;
        if (doc.OnOpenDocument(path).status != texteditor::LoadStatus::Loaded) {
            state.SkipWithError("the file did not open");
            return;
        }
        texteditor::TextViewShared shared;
        shared.defaultFont = QFont(QStringLiteral("Monospace"));
        shared.defaultFont.setPixelSize(13);
        texteditor::CLexmo5View view(doc, shared);
        view.resize(800, 600);
        view.show();
        QImage shown(view.viewport()->size(), QImage::Format_RGB32);
        view.viewport()->render(&shown);
        inkStart = InkPixels(shown);
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&view, &end);
        QApplication::processEvents();
        view.viewport()->render(&shown);
        seconds = SecondsSince(start);
        inkEnd = InkPixels(shown);
    }
    state.counters["open_show_s"] = seconds;
    state.counters["reference_s"] = ReadFileBytesSeconds(path, 1 << 20);
    state.counters["bar_s"] = kBarSeconds;
    state.counters["ink_start"] = inkStart;
    state.counters["ink_end"] = inkEnd;
    if (inkStart == 0 || inkEnd == 0)
        state.SkipWithError("a paint left the window blank");
    state.SetLabel(seconds < kBarSeconds ? "under the bar" : "over the bar");
}

void OneLineOf50MB(benchmark::State& state)
{
    std::string text = "R1 in out 1k ";
    text.reserve(kFileBytes);
    while (text.size() < kFileBytes)
        text += "C2 n1 n2 10p IC=0.5 ";
    OpenAndShow(state, text);
}
BENCHMARK(OneLineOf50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void OrdinaryLinesOf50MB(benchmark::State& state)
{
    std::string text;
    text.reserve(kFileBytes + 64);
    for (int i = 0; text.size() < kFileBytes; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " 1k\r\n";
    OpenAndShow(state, text);
}
BENCHMARK(OrdinaryLinesOf50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
