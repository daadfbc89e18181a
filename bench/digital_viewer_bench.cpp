// The digital-data viewer with 10^5 clock edges and 16 buses of two nodes:
// painting the listing window (only the rows in sight are formatted and
// drawn) and the "Save as Text File" text of the whole listing. References
// in the same run: the same window's lines drawn from ready-made strings,
// and a plain copy of the listing's bytes.
#include "bench/offscreen_graph.h"
#include "viewer/digital/ui/digital_view.h"
#include "viewer/document/graph_doc.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Measures painting and text output of one large digital listing, each beside a cheaper reference.
// Listing generates the waves, has DigitalViewer build its table from them and puts a CDigiView on
// top; main makes one and lends it to all four benchmarks. They share its scroll position:
// paint_listing moves the view to the middle, and paint_ready_lines then takes whatever rows are
// in sight, so the two cover the same rows only when run in the order registered.
constexpr int kEdges = 100000, kBuses = 16, kWidth = 1280, kHeight = 800;

struct Listing {
    Listing()
    {
        document = std::make_unique<graphdoc::CTrovaDoc>(program);
        document->OnNewDocument();
        document->Bridge()->Activate(true);
        // Two samples per clock period and one to close: 200,001 samples, with the clock high at
        // odd i, give 100,000 rising edges.
        const int samples = 2 * kEdges + 1;
        for (int i = 0; i < samples; ++i) {
            time.push_back(i * 1e-9);
            clock.push_back(i % 2 ? 5.0 : 0.0);
            // Both nodes change only at even i, when the clock falls, so they are steady at each
            // rising edge. At i = 1, 3, 5, 7 the pair (high, low) reads 0 0, 5 0, 0 5, 5 5, and
            // then repeats.
            high.push_back((i / 2) & 1 ? 5.0 : 0.0);
            low.push_back((i / 4) & 1 ? 5.0 : 0.0);
        }
        digital::DigitalSetup setup;
        setup.clock_node = "clk";
        setup.buses.clear();
        for (int b = 0; b < kBuses; ++b) {
            digital::BusSetup bus;
            bus.name = "BUS" + std::to_string(b);
            bus.nodes = {"h" + std::to_string(b), "l" + std::to_string(b)};
            bus.display = b % 2 ? "Binary" : "Hexadecimal";
            setup.buses.push_back(bus);
        }
        viewer = std::make_unique<digital::DigitalViewer>(*document);
        viewer->StoreSetup(setup);
        // A first argument of "*" gets the time and clock waves, any other the two node waves. The
        // second argument is ignored, so the buses differ in name and display but not in data.
        viewer->Build([this](const std::string& x, const std::string&) {
            return std::make_optional(x == "*" ? std::make_pair(time, clock) : std::make_pair(high, low));
        });
        view = std::make_unique<digital::CDigiView>(*viewer, *document);
        view->resize(kWidth, kHeight);
    }
    // Members are destroyed in reverse order, so the view goes before the viewer and document it
    // was given by reference, and the document before its program.
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    std::unique_ptr<graphdoc::CTrovaDoc> document;
    std::vector<double> time, clock, high, low;
    std::unique_ptr<digital::DigitalViewer> viewer;
    std::unique_ptr<digital::CDigiView> view;
};

// One frame in the middle of the listing: the viewport repainted.
void paint_listing(benchmark::State& state, Listing& l)
{
    QImage image(l.view->viewport()->size(), QImage::Format_RGB32);
    l.view->verticalScrollBar()->setValue(l.view->verticalScrollBar()->maximum() / 2);
    for (auto _ : state) {
        l.view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows"] = l.viewer->RowCount();
}

// The same number of lines drawn from strings made beforehand.
void paint_ready_lines(benchmark::State& state, Listing& l)
{
    // The last row is included. The strings are made before the loop, which leaves only fill, font
    // and drawText to be timed.
    const auto [first, last] = l.view->VisibleRows();
    std::vector<QString> lines;
    for (int row = first; row <= last; ++row)
        lines.push_back(QString::fromStdString(l.viewer->Table()->RowLine(row)));
    QImage image(l.view->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(digital::CDigiView::ViewFont());
        // drawText takes a baseline, so y is advanced before each line; at y = 0 the first would
        // fall above the image.
        int y = 0;
        for (const QString& line : lines)
            painter.drawText(0, y += l.view->LineHeight(), line);
    }
}

void save_text(benchmark::State& state, Listing& l)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = l.viewer->Table()->FullText();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void copy_text(benchmark::State& state, Listing& l)
{
    const std::string text = l.viewer->Table()->FullText();
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreen_platform();
    QApplication app(argc, argv);
    script::StringSink sink;
    script::ScriptSession session(&sink);
    // Needs the QApplication above it, because it creates a widget; std::ref below passes it on
    // without a copy, which its unique_ptr members would forbid.
    Listing listing;
    benchmark::RegisterBenchmark("DigitalPaint/100000x16", paint_listing, std::ref(listing))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DigitalPaint/ready_lines", paint_ready_lines, std::ref(listing))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DigitalSaveText/100000x16", save_text, std::ref(listing))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DigitalSaveText/copy", copy_text, std::ref(listing))->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
