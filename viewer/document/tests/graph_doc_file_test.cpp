/*
 * Checks that graph documents survive saving and opening, that older and damaged files are handled
 * by fixed rules, and that a failed or killed save keeps the previous file. Documents come from
 * two sources: built in memory by build_sample and saved through the document, or spelled out byte
 * by byte by document_fixture and written as a plain file. The fixture opens both kinds with
 * OnOpenDocument, and the recording shell collects the messages the user would see. Two documents
 * are compared through describe, which turns the stored fields into text, while exact layout is
 * compared on the bytes of the Contents stream. Work on graph vectors runs with the owning
 * document's script context active.
 */
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include "platform/compound_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using graph_test::Bytes;
using B = graph_test::ArchiveBytes;
using graphdoc::CTrovaDoc;

// Digital-viewer buses, as far as the file needs them: an object with data of its own.
class CDigiBus : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDigiBus)
public:
    // One call serves both directions: the archive's mode decides whether width is written or
    // filled in. The data is a single 32-bit number, which is why document_fixture follows the
    // class name with just i32(8).
    void serialize(platform::Archive& ar) override { platform::serializeValue(ar, width); }
    std::int32_t width = 0;
};
// Registers the class under its name so that loading can create a bus from the name found in the
// file. Without it the digital tests could save a bus but not open the file again.
KORVALEN_IMPLEMENT_SERIAL(CDigiBus, platform::Object, 0)

// The document with the members the file stores but commands set.
class TestDoc : public CTrovaDoc {
public:
    using CTrovaDoc::CTrovaDoc;
    using CTrovaDoc::master_plot_;
    using CTrovaDoc::master_trace_;
};

// A scratch folder that lives as long as one test. The process id in its name keeps test programs
// running at the same time apart; tests within one process reuse the name because each removes its
// folder at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() : path(std::filesystem::temp_directory_path() / ("grf_test_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    // Removes whatever the test left inside too. A forked child must therefore not run this
    // destructor, or the parent would lose the files it is about to inspect.
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Reads the whole file as it lies on disk, with any compound-file structure around the record. A
// file that cannot be opened yields an empty result, the same as an empty file.
Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    // Truncation matters because callers write to one path again and again: a shorter record must
    // not keep the tail of the longer one before it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the document's own record out of a saved compound file. Tests compare this instead of the
// file when they care about the field layout and not about sectors and directories. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
Bytes contents_of(const std::string& path)
{
    std::unique_ptr<platform::CompoundFile> file;
    EXPECT_EQ(platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file),
              platform::stg::S_OK);
    std::unique_ptr<platform::ByteStream> stream;
    EXPECT_EQ(file->openStream("Contents", platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream),
              platform::stg::S_OK);
    // The buffer is sized from the stream first, so a single read takes in the whole record.
    Bytes bytes(stream->length());
    stream->read(bytes.data(), bytes.size());
    return bytes;
}

// Where two byte strings first differ, for failure messages.
std::string first_difference(const Bytes& a, const Bytes& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::ostringstream out;
    out << "sizes " << a.size() << " and " << b.size() << ", first difference at " << at << ":";
    // Shows up to 24 positions as a/b pairs, with -1 standing for a string that has already ended.
    // For {1,2} and {1,3,4} it starts at position 1 with 2/3, then -1/4, then -1/-1.
    for (std::size_t i = at; i < at + 24; ++i)
        out << " " << (i < a.size() ? int(a[i]) : -1) << "/" << (i < b.size() ? int(b[i]) : -1);
    return out.str();
}

// ---- Building documents

graph::CGraphTrace* add_trace(graph::CGraphPlot& plot, const std::string& y, int wave, std::vector<double> ys)
{
    graph::ImportedPlot data;
    data.plot_name = "tran1";
    // The x values are made to match ys in length, one millisecond apart: four y values get 0,
    // 0.001, 0.002 and 0.003. Column 0 becomes the trace's vector 0 and the y column its vector 1,
    // the order the rest of the tests count on.
    std::vector<double> xs(ys.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<double>(i) * 1e-3;
    data.columns = {graph_test::column("time", xs), graph_test::column(y, std::move(ys))};
    // The trace is handed over to the plot as a raw pointer. The returned pointer only lets the
    // caller refer to it, and no test deletes it.
    auto* t = new graph::CGraphTrace(data, wave);
    plot.ShareTraceVectors(t);
    plot.AppendTrace(t);
    return t;
}

// The complex counterpart of add_trace. The column is filled in by hand, so its flag, values and
// limits have to be kept consistent here. An active script context is needed, as for add_trace.
graph::CGraphTrace* add_complex_trace(graph::CGraphPlot& plot, const std::string& y, int wave)
{
    graph::ImportedPlot data;
    graph::ImportedColumn y_column;
    y_column.name = y;
    y_column.unit_kind = 2;
    y_column.complex = true;
    y_column.complex_values = {{1, -1}, {0.5, 0.25}, {-2, 3}};
    // The limits follow the real parts of the values: among 1, 0.5 and -2 the lowest is -2 and the
    // highest 1. Changing the values above means changing these too.
    y_column.minimum = -2;
    y_column.maximum = 1;
    data.columns = {graph_test::column("frequency", {10, 100, 1000}), y_column};
    auto* t = new graph::CGraphTrace(data, wave);
    plot.ShareTraceVectors(t);
    plot.AppendTrace(t);
    return t;
}

// Two plots (the second current and the master's), three traces, a label.
void build_sample(TestDoc& doc)
{
    // The vectors take their units inside the document's interpreter context.
    script::ActiveScriptContext own(doc.Bridge()->Context());
    auto* first = new graph::CGraphPlot(&doc);
    doc.AppendPlot(first);
    add_trace(*first, "v(out)", 1, {0, 1, 0.5, 2});
    add_trace(*first, "v(in)#3", 2, {1, 1, 1, 1});
    first->SetCursor(1, 0.002, true);
    auto* second = new graph::CGraphPlot(&doc);
    doc.AppendPlot(second);
    graph::CGraphTrace* gain = add_complex_trace(*second, "gain", 3);
    // The current plot is deliberately not the first. The file stores the current plot ahead of
    // the plot list, so this order makes the list hold both a plot in full and a reference to one
    // already stored.
    doc.SetCurrentPlot(second);
    doc.master_plot_ = second;
    doc.master_trace_ = gain;
    platform::LogFont font{};
    font.height = -14;
    font.setFace("Courier New");
    auto* label = new graph::CTextLabel(&doc, 2500, 7500, "Gain stage", font);
    // Ties the label to the same trace object as master_trace_, so a reopened file can be checked
    // for one shared trace instead of two equal ones.
    label->trace = gain;
    doc.AppendLabel(label);
    doc.background_colour_ = 0x00203040;
    doc.own_background_ = 1;
    doc.margin_left_ = 5;
    doc.margin_bottom_ = 12;
    doc.text_colour_ = 0x00112233;
    doc.auto_scale_ = 0;
    // Entries 1, 2 and 3 are in use, matching the wave numbers given to the three traces. There
    // are twelve entries where a new document stores ten, so loading has to honour the count in
    // the file.
    doc.wave_number_uses_ = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
}

// ---- Comparing documents: every stored field in one text

std::string describe_vector(const graph::CGraphVector* v)
{
    // A missing vector prints as a dash, which lets describe cover documents without a digital
    // time vector.
    if (!v)
        return "-";
    std::ostringstream out;
    out << v->Name() << "[" << v->GetLength() << (v->IsComplex() ? " c" : " r") << ":";
    const graph::CGraphVector::Data d = v->GetData();
    for (std::int32_t i = 0; i < d.length; ++i) {
        if (d.complex)
            out << " " << d.complex[i].real() << "," << d.complex[i].imag();
        else
            out << " " << d.real[i];
    }
    out << "]";
    return out.str();
}

// Describes a trace by its content and never by its address, since the original and the loaded
// trace are different objects. Numbers pass through a plain stream and so show about six
// significant digits; exactness is left to the byte comparisons.
std::string describe_trace(const graph::CGraphTrace* t)
{
    std::ostringstream out;
    out << "  trace w" << t->WaveNumber() << " colour " << t->Style().colour << " " << describe_vector(t->GetVector(0))
        << " vs " << describe_vector(t->GetVector(1)) << " sel " << t->IsSelected() << " source '" << t->data_source
        << "' plot '" << t->plot_name << "'\n";
    return out.str();
}

// Turns a pointer into its position in a list, so references can be compared between two
// documents. The match is by identity, not by equal content. A null pointer or an item that is not
// in the list gives -1.
template <class List, class T>
int index_in(const List& list, const T* item)
{
    int i = 0;
    for (const auto* each : list) {
        if (each == item)
            return i;
        ++i;
    }
    return -1;
}

// Two documents count as equal when these texts are equal, so a newly stored field goes unnoticed
// by the reopening tests until it is added here. References to plots are printed as positions and
// those of labels and the clock as trace names.
std::string describe(const TestDoc& doc)
{
    std::ostringstream out;
    out << "bg " << doc.background_colour_ << " own " << doc.own_background_ << " text " << doc.text_colour_ << " auto "
        << doc.auto_scale_ << "/" << doc.auto_scale_labels_ << " margins " << doc.margin_left_ << "," << doc.margin_top_
        << "," << doc.margin_right_ << "," << doc.margin_bottom_ << " font " << doc.legend_font_.height << " "
        << doc.legend_font_.face() << "\n";
    out << "waves";
    for (int n : doc.wave_number_uses_)
        out << " " << n;
    out << "\ncurrent " << index_in(doc.Plots(), doc.CurrentPlot()) << " master "
        << index_in(doc.Plots(), doc.master_plot_) << "\n";
    // The master trace is looked for in each plot in turn: it gives a position in the plot that
    // holds it and -1 in the others, which also records which plot that is.
    for (const graph::CGraphPlot* plot : doc.Plots()) {
        out << "plot " << plot->GetName() << " " << plot->runtimeClass().name() << " current trace "
            << index_in(plot->Traces(), plot->GetCurrentTrace()) << " master trace "
            << index_in(plot->Traces(), doc.master_trace_) << "\n";
        for (const auto& [number, cursor] : plot->Cursors())
            out << "  cursor " << number << " at " << cursor.x << " shown " << cursor.shown << "\n";
        for (const graph::CGraphTrace* t : plot->Traces())
            out << describe_trace(t);
        for (const graph::CGraphTrace* t : plot->Removed())
            out << " removed" << describe_trace(t);
    }
    for (const graph::CBaseLabel* label : doc.Labels()) {
        out << "label " << label->runtimeClass().name() << " at " << label->position.x << "," << label->position.y
            << " trace " << (label->trace ? label->trace->GetVectorName(1) : "-");
        // The text and font exist only in text labels; a label of another class is described by
        // its class name, position and trace alone.
        if (const auto* text = platform::objectCast<graph::CTextLabel>(label))
            out << " '" << text->text << "' " << text->font.face();
        out << "\n";
    }
    out << "digital " << doc.digital_clock_transition_ << " '" << doc.digital_clock_node_ << "' '"
        << doc.digital_comments_ << "' " << doc.digital_table_width_ << "x" << doc.digital_table_height_ << " buses "
        << doc.digital_buses_.size() << " names " << doc.digital_bus_names_.size() << " levels "
        << doc.digital_low_levels_.size() << "/" << doc.digital_high_levels_.size() << " types "
        << doc.digital_logic_types_.size() << " time " << describe_vector(doc.digital_time_vector_.get())
        << " clock trace " << (doc.digital_clock_trace_ ? doc.digital_clock_trace_->GetVectorName(1) : "-") << "\n";
    return out.str();
}

// ---- The program every test opens its documents in

class GraphFileTest : public ::testing::Test {
protected:
    std::unique_ptr<TestDoc> new_document()
    {
        auto doc = std::make_unique<TestDoc>(program);
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }
    // A document opened from the file; null after a failed open.
    std::unique_ptr<TestDoc> open(const std::string& path)
    {
        // A failed open discards the document, so callers learn the reason from shell.messages.
        // Messages pile up over several opens unless the test clears them.
        auto doc = std::make_unique<TestDoc>(program);
        if (!doc->OnOpenDocument(path))
            return nullptr;
        return doc;
    }
    // Writes the record bare, without a compound file around it, which the document opens as well.
    // Hand-made and damaged records thus reach the reader without any container.
    std::unique_ptr<TestDoc> open_bytes(const Bytes& bytes)
    {
        // The same name is used each time. A document returned earlier stays alive while its file
        // is overwritten, so tests may still describe it after opening the next one.
        const std::string path = temp.file("flat.grf");
        write_bytes(path, bytes);
        return open(path);
    }

    // First, so that it goes last: the preferences touch nothing real.
    testsupport::TemporaryHive hive;
    graphdoc::RecordingViewerShell shell;
    // The program keeps a pointer to the shell, so the shell must be declared before it: members
    // are built in this order and destroyed in reverse.
    graphdoc::ViewerProgram program{&shell};
    TempFolder temp;
};

// ---- Save and open

// A built document and its reopened copy hold the same; a loaded document
// saves the bytes it was read from. (A document built in memory has not yet
// had its scale maps rebuilt and its vectors' limits recomputed as loading
// does, so its first file may differ in those.)
TEST_F(GraphFileTest, SavedDocumentReopensEqualAndSavesTheSameBytes)
{
    auto doc = new_document();
    build_sample(*doc);
    // Three generations are needed. The first file comes from the built document, the second and
    // third from loaded ones, and only those last two are expected to match byte for byte.
    const std::string first = temp.file("first.grf"), second = temp.file("second.grf"), third = temp.file("third.grf");
    ASSERT_TRUE(doc->OnSaveDocument(first));
    EXPECT_FALSE(doc->IsModified());

    auto reopened = open(first);
    ASSERT_TRUE(reopened) << (shell.messages.empty() ? "" : shell.messages.front());
    EXPECT_EQ(describe(*reopened), describe(*doc));
    EXPECT_EQ(reopened->Path(), first);
    // The label and the master trace name the loaded trace, not a copy.
    EXPECT_EQ(reopened->Labels().front()->trace, reopened->master_trace_);
    {
        // Units are looked up inside the script context of the reopened document, as they were
        // when the sample was built.
        script::ActiveScriptContext own(reopened->Bridge()->Context());
        // Takes one trace of each kind: the first plot's current trace holds real values, while
        // the master trace is the complex one.
        for (const bool real : {true, false}) {
            const graph::CGraphTrace* loaded =
                real ? reopened->Plots().front()->GetCurrentTrace() : reopened->master_trace_;
            const graph::CGraphTrace* built = real ? doc->Plots().front()->GetCurrentTrace() : doc->master_trace_;
            ASSERT_TRUE(loaded && built);
            EXPECT_EQ(loaded->GetUnitsText(1, false), built->GetUnitsText(1, false)) << "the units come back";
            EXPECT_EQ(loaded->GetScaleKey(1), built->GetScaleKey(1));
        }
    }
    ASSERT_TRUE(reopened->OnSaveDocument(second));
    auto again = open(second);
    ASSERT_TRUE(again);
    EXPECT_EQ(describe(*again), describe(*doc));
    ASSERT_TRUE(again->OnSaveDocument(third));
    EXPECT_EQ(contents_of(third), contents_of(second)) << first_difference(contents_of(third), contents_of(second));
    // Compares the whole files as well as the stream, so the container around the record must also
    // come out the same from one save to the next.
    EXPECT_EQ(read_bytes(third), read_bytes(second));
    EXPECT_TRUE(shell.messages.empty());
}

// An empty document, field by field: no current plot, no masters, ten
// unused wave numbers, no plots, labels or embedded items.
TEST_F(GraphFileTest, EmptyDocumentRecord)
{
    auto doc = new_document();
    const std::string path = temp.file("empty.grf");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Strings carry a one-byte length before their characters, a null object is a 16-bit 0, and
    // lists start with a 16-bit count. The header names version 4, which is what a document
    // without digital settings is saved as.
    B want;
    want.text("Trova5Graph.4").i32(0xFFFFFF).i32(0).u16(0).i32(0).i32(0).i32(0).i32(0).u16(0).u16(0);
    // These two flags, the text colour and the legend font are taken from the document instead of
    // being written out, because a new document starts with values the test does not set.
    want.i32(doc->auto_scale_labels_).i32(doc->auto_scale_).i32(static_cast<std::int32_t>(doc->text_colour_));
    std::uint8_t font[platform::LogFont::kSize];
    doc->legend_font_.encode(font);
    want.b.insert(want.b.end(), font, font + sizeof font);
    want.u16(10);
    for (int i = 0; i < 10; ++i)
        want.i32(0);
    want.u16(0).u16(0).i32(0);
    EXPECT_EQ(contents_of(path), want.b);

    auto reopened = open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->CurrentPlot(), nullptr);
    EXPECT_TRUE(reopened->Plots().empty());
}

// A current plot that is the second: stored in full ahead of the plot list,
// where it is a back-reference after the first plot.
TEST_F(GraphFileTest, CurrentPlotIsStoredFirstAndReferredToInTheList)
{
    auto doc = new_document();
    build_sample(*doc);
    const std::string path = temp.file("current.grf");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const Bytes contents = contents_of(path);
    // Header (14), colour, flag: then the new class CGraphPlot.
    const B head = B().u16(0xFFFF).u16(0).u16(10).raw("CGraphPlot");
    ASSERT_GT(contents.size(), 22 + head.b.size());
    EXPECT_EQ(Bytes(contents.begin() + 22, contents.begin() + 22 + static_cast<long>(head.b.size())), head.b);
    auto reopened = open(path);
    ASSERT_TRUE(reopened);
    // The list entry is only a reference, so it must lead back to the very plot read earlier.
    // Identical addresses show that, where equal content would not.
    EXPECT_EQ(reopened->CurrentPlot(), reopened->Plots().back());
}

// A master plot kept outside the plot list (a removed plot kept for undo)
// is not written: it would come back owned by nobody and the file would
// not open again.
TEST_F(GraphFileTest, ReferencesOutsideThePlotListAreWrittenAsNone)
{
    auto doc = new_document();
    build_sample(*doc);
    // Belongs to the test and is never appended to the document, so the document's two master
    // pointers are the only things that lead to it.
    auto removed = std::make_unique<graph::CGraphPlot>(doc.get());
    graph::CGraphTrace* kept = nullptr;
    {
        script::ActiveScriptContext own(doc->Bridge()->Context());
        kept = add_trace(*removed, "v(kept)", 5, {1, 2});
    }
    doc->master_plot_ = removed.get();
    doc->master_trace_ = kept;
    const std::string path = temp.file("outside.grf");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    auto reopened = open(path);
    ASSERT_TRUE(reopened) << (shell.messages.empty() ? "" : shell.messages.front());
    EXPECT_EQ(reopened->master_plot_, nullptr);
    EXPECT_EQ(reopened->master_trace_, nullptr);
    EXPECT_EQ(reopened->Plots().size(), 2u);
    // The removed plot is destroyed before the document, being declared after it. The pointers are
    // cleared so that the document is not left referring to freed objects while it goes away.
    doc->master_plot_ = nullptr;
    doc->master_trace_ = nullptr;
}

// Gives every digital setting a distinct value and checks that the writer moves from version 4 to
// 6 by itself. It then reopens, saves twice more for the byte comparison, and ends with a clock
// trace that cannot be referred to.
TEST_F(GraphFileTest, DigitalViewerSettingsMakeAVersionSixFile)
{
    auto doc = new_document();
    build_sample(*doc);
    doc->digital_clock_node_ = "clk";
    doc->digital_comments_ = "counter";
    doc->digital_table_width_ = 640;
    doc->digital_bus_names_ = {"Q", "D"};
    doc->digital_node_names_.push_back(std::make_unique<graphdoc::CStringArray>(std::vector<std::string>{"q0", "q1"}));
    doc->digital_node_names_.push_back(std::make_unique<graphdoc::CStringArray>(std::vector<std::string>{"d"}));
    doc->digital_encodings_ = {1, 2};
    doc->digital_display_formats_ = {"hex", "bin"};
    doc->digital_inversions_ = {0, 1};
    doc->digital_logic_types_ = {1, 0};
    doc->digital_low_levels_ = {0.8, 0.4};
    doc->digital_high_levels_ = {2.0, 2.4};
    graphdoc::CMapStringToNMap::NMap states;
    states.Set(0, "idle");
    states.Set(17, "busy");
    doc->digital_mnemonic_maps_.SetAt("state", states);
    // An entry with an empty inner map has to survive as well: the name is stored with a count of
    // 0 and not dropped.
    doc->digital_mnemonic_maps_.SetAt("mode", {});
    // The clock trace comes from the current plot, which is already in the file by the time the
    // digital settings are written, so a reference to it can be stored.
    doc->digital_clock_trace_ = doc->CurrentPlot()->Traces().front();
    script::ActiveScriptContext own(doc->Bridge()->Context());
    doc->digital_time_vector_ = std::make_unique<graph::CGraphVector>(*doc->digital_clock_trace_->GetVector(0), true);
    doc->digital_buses_.push_back(std::make_unique<CDigiBus>());
    const std::string first = temp.file("digital.grf"), second = temp.file("digital2.grf");
    ASSERT_TRUE(doc->OnSaveDocument(first));
    const Bytes contents = contents_of(first);
    // Byte 0 holds the length 13, so the text starts at byte 1 and ends before byte 14.
    EXPECT_EQ(std::string(contents.begin() + 1, contents.begin() + 14), "Trova5Graph.6");

    auto reopened = open(first);
    ASSERT_TRUE(reopened) << (shell.messages.empty() ? "" : shell.messages.front());
    EXPECT_EQ(describe(*reopened), describe(*doc));
    EXPECT_EQ(reopened->digital_mnemonic_maps_, doc->digital_mnemonic_maps_);
    ASSERT_EQ(reopened->digital_node_names_.size(), 2u);
    EXPECT_EQ(reopened->digital_node_names_[0]->values, (std::vector<std::string>{"q0", "q1"}));
    EXPECT_EQ(reopened->digital_high_levels_, doc->digital_high_levels_);
    // Loaded and saved again, the file keeps its bytes.
    const std::string third = temp.file("digital3.grf");
    ASSERT_TRUE(reopened->OnSaveDocument(second));
    auto again = open(second);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->OnSaveDocument(third));
    EXPECT_EQ(contents_of(third), contents_of(second)) << first_difference(contents_of(third), contents_of(second));

    // A clock trace whose plot is not stored before it is not written.
    doc->digital_clock_trace_ = doc->Plots().front()->Traces().front();
    ASSERT_TRUE(doc->OnSaveDocument(second));
    auto without_clock = open(second);
    ASSERT_TRUE(without_clock);
    EXPECT_EQ(without_clock->digital_clock_trace_, nullptr);
    EXPECT_EQ(without_clock->digital_clock_node_, "clk");
}

// The mnemonic map stores its entries by bucket (17 of them) and reads them
// back into the same order.
TEST(MnemonicMap, StoresInBucketOrderAndReadsBackTheSameBytes)
{
    // Both levels are filled against their stored order: "b" before "a" and 35 before 1. Output in
    // insertion order would fail. With 17 buckets, 98 leaves 13 and 97 leaves 12, so "a" is
    // written first.
    graphdoc::CMapStringToNMap map;
    graphdoc::CMapStringToNMap::NMap nested;
    nested.Set(35, "x");    // bucket 2
    nested.Set(1, "y");     // bucket 0
    map.SetAt("b", nested); // hash 98: bucket 13
    map.SetAt("a", {});     // hash 97: bucket 12
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        map.serialize(ar);
        ar.close();
    }
    // The outer count 2 is followed by each name with its own inner count: "a" with 0, then "b"
    // with 2 pairs of a 32-bit key and a text.
    const Bytes want = B().u16(2).text("a").u16(0).text("b").u16(2).i32(1).text("y").i32(35).text("x").b;
    EXPECT_EQ(stream.data(), want);
    platform::MemoryStream in(want);
    platform::Archive ar(in, platform::Archive::Load);
    graphdoc::CMapStringToNMap copy;
    copy.serialize(ar);
    EXPECT_EQ(copy, map);
    const graphdoc::CMapStringToNMap assigned = copy;
    const graphdoc::CMapStringToNMap::NMap* b = assigned.Lookup("b");
    ASSERT_NE(b, nullptr);
    // Find gives a pointer that is null for an absent key, so a miss shows up as "(none)" and not
    // as a crash.
    EXPECT_EQ(b->Find(35) ? *b->Find(35) : "(none)", "x");
}

// Has an independent reader list the saved file, so that a mistake shared by the compound-file
// writer and reader here would still be noticed. The size it reports must agree with the one
// contents_of finds.
TEST_F(GraphFileTest, SavedFileHoldsExactlyTheContentsStream)
{
    auto doc = new_document();
    build_sample(*doc);
    const std::string path = temp.file("streams.grf");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // A machine without the interpreter fails the test here; it is not skipped.
    ASSERT_EQ(::access("/usr/bin/python3", X_OK), 0);
    const std::string script = temp.file("list.py");
    {
        // The inner block closes the script file, so its text is on disk before the interpreter
        // starts.
        std::ofstream py(script);
        py << "import sys, olefile\n"
              "o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
              "print(sorted('/'.join(x) for x in o.listdir(streams=True, storages=True)))\n"
              "print(o.get_size('Contents'))\n";
    }
    // Error output is merged into the pipe, so a traceback ends up in the failure message below.
    const std::string command = "/usr/bin/python3 " + script + " " + path + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ASSERT_EQ(::pclose(pipe), 0) << output << "(python3-olefile is needed; tools/install-deps.sh installs it)";
    EXPECT_EQ(output, "['Contents']\n" + std::to_string(contents_of(path).size()) + "\n");
}

// ---- Files of the older versions, written by hand

struct FixtureLayout {
    // Callers fill these by position, as in {5, true, true} for version, suffix and bus. A new
    // member belongs at the end, or those lists change their meaning.
    int version = 4;
    bool suffix = true;
    bool bus = false;
};

// A trace's fields after its vector array (plot index 3, trace index 5).
void trace_fields(B& b, int version)
{
    b.u16(1).f64(0.5);                                 // one cursor
    b.u16(3).i32(10).i32(20).i32(300).i32(150).i32(1); // plot, drawn rectangle, selected
    // In version 1 the master references sit inside the trace, and here only the plot is given (3)
    // while the trace is null (0). That is why the reading test expects a master plot in every
    // version but a master trace only from version 2.
    if (version == 1)
        b.u16(3).u16(0);                                  // master plot and trace
    b.f64(1).f64(2).f64(3).f64(4);                        // tag and drawn tag
    b.i32(1).i32(0x000000FF).i32(0).i32(2).i32(1).i32(0); // wave, colour, style, width, flags
    b.text("run.cir").text("today").text("Transient").text("tran1");
    b.f64(0).f64(0).f64(0).f64(0).f64(0);
    if (version >= 4)
        b.i32(0); // implicit x
    b.f64(1).f64(2).i32(0).f64(3).f64(4).i32(0).f64(0).f64(0).i32(0);
}

// The plot in full (indices: 2 class CGraphPlot, 3 the plot, 4 class
// CGraphTrace, 5 the trace, 6 class CGraphVector, 7 "time", 8 "v(out)").
void plot_fields(B& b, int version)
{
    b.new_class("CGraphPlot");
    b.u16(0).u16(1); // no cursors; the document
    b.new_class("CGraphTrace");
    // Classes and objects share one numbering, in the order they first appear. The first vector
    // brings its class along as number 6; the second names that class as 0x8006, which is 0x8000
    // with the class number added, and goes straight on to its own fields.
    b.u16(2).new_class("CGraphVector").vector("time", 1, 2, 0, version).u16(0x8006).vector("v(out)", 3, 4, 1, version);
    trace_fields(b, version);
    b.text("Scope").u16(0).u16(0).u16(1).u16(5); // name, scale maps, trace list
    // Before version 4 the plot ends with a list of its vectors, here references 7 and 8 to the
    // ones stored in the trace. From version 4 a count of removed traces stands in that place.
    if (version < 4)
        b.u16(2).u16(7).u16(8); // vector list
    else
        b.u16(0); // removed traces
}

void text_label(B& b, int version)
{
    b.new_class("CTextLabel");
    // Starts with a reference to the document (1) and the position; the 5 on the next line ties
    // the label to the trace. Both must follow any change to the numbering in plot_fields.
    b.u16(1).i32(2500).i32(7500).i32(1).i32(0x00FFFFFF).text("");
    b.u16(5).f64(1.5).i32(0).i32(0).i32(0).f64(0).f64(0);
    b.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    b.u16(0).f64(0);
    b.text("Note").i32(0).i32(0).i32(1).i32(0);
    if (version > 2)
        b.i32(0);
    platform::LogFont font{};
    font.height = -12;
    font.setFace("Arial");
    std::uint8_t raw[platform::LogFont::kSize];
    font.encode(raw);
    b.b.insert(b.b.end(), raw, raw + sizeof raw);
}

// Writes one record in any layout from 1 to 6. The parts appear in stream order, and each
// condition marks where a version added something, so a block cannot be moved without changing
// what the reader sees. Leaving out the suffix drops only the version from the header.
Bytes document_fixture(const FixtureLayout& l)
{
    const int v = l.version;
    B b;
    b.text(l.suffix ? "Trova5Graph." + std::to_string(v) : "Trova5Graph");
    b.i32(0x00C0C0C0).i32(1);
    plot_fields(b, v);             // the current plot
    b.i32(1).i32(2).i32(3).i32(4); // margins
    if (v > 1)
        b.u16(3).u16(5); // master plot and trace
    // From version 3 the file brings its own text colour and legend font. Older records have
    // nothing here, so the reader has to fall back on the preferences.
    if (v > 2) {
        b.i32(0).i32(1).i32(0x00123456);
        platform::LogFont font{};
        font.height = -16;
        font.setFace("Tahoma");
        std::uint8_t raw[platform::LogFont::kSize];
        font.encode(raw);
        b.b.insert(b.b.end(), raw, raw + sizeof raw);
    }
    if (v > 4) {
        b.i32(1).text("clk").text("notes").i32(200).i32(100);
        b.u16(5).u16(0x8006).vector("time", 1, 2, 0, v).u16(0); // clock trace; time vector (9)
    }
    // Three wave numbers instead of the usual ten, with only the middle one in use.
    b.u16(3).i32(0).i32(1).i32(0); // wave numbers
    b.u16(1).u16(3);               // the plot list
    b.u16(1);
    text_label(b, v); // 10 class, 11 the label
    // The lists for one bus, each starting with its own count. The object and the three level
    // lists are separate: a record may hold the bus names without a CDigiBus, and a version 5
    // record ends before the levels.
    if (v > 4) {
        b.u16(1).text("Q").u16(0).u16(1).u8(1).u16(1).text("hex").u16(1).u8(0);
        b.u16(0); // no mnemonics
        if (l.bus)
            b.u16(1).new_class("CDigiBus").i32(8);
        else
            b.u16(0);
        if (v > 5)
            b.u16(1).u8(1).u16(1).f64(0.8).u16(1).f64(2.0);
    }
    b.i32(0); // no embedded items
    return b.b;
}

// Opens one record per version and checks both what every version holds and what each gained
// later. Fields a version lacks must come out with their defaults and not with leftovers from the
// file read before.
TEST_F(GraphFileTest, OlderVersionsReadByTheirConditions)
{
    struct Case {
        int version;
        std::int32_t text_colour; // from version 3
        std::string font;
        bool master; // from version 2, and inside the trace in version 1
        std::string digital;
    };
    // The expected defaults are read from the preferences, so the test keeps working when those
    // change.
    const std::int32_t default_colour = static_cast<std::int32_t>(program.Preferences().Values().text_color);
    const std::string default_font = program.Preferences().Values().legend_font.face();
    const Case cases[] = {
        {1, default_colour, default_font, true, "'' 0 names 0"},
        {2, default_colour, default_font, true, "'' 0 names 0"},
        {3, 0x00123456, "Tahoma", true, "'' 0 names 0"},
        {4, 0x00123456, "Tahoma", true, "'' 0 names 0"},
        {5, 0x00123456, "Tahoma", true, "'clk' 0 names 1"},
        {6, 0x00123456, "Tahoma", true, "'clk' 0 names 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        shell.messages.clear();
        auto doc = open_bytes(document_fixture({c.version}));
        ASSERT_TRUE(doc) << (shell.messages.empty() ? "" : shell.messages.front());
        ASSERT_EQ(doc->Plots().size(), 1u);
        const graph::CGraphPlot* plot = doc->Plots().front();
        EXPECT_EQ(doc->CurrentPlot(), plot);
        EXPECT_EQ(plot->GetName(), "Scope");
        ASSERT_EQ(plot->Traces().size(), 1u);
        EXPECT_EQ(plot->Traces().front()->GetVectorName(1), "v(out)");
        // The four margins are stored as 1, 2, 3 and 4, so a right margin of 3 shows that they
        // were read in their order.
        EXPECT_EQ(doc->margin_right_, 3);
        EXPECT_EQ(doc->background_colour_, 0x00C0C0C0u);
        EXPECT_EQ(static_cast<std::int32_t>(doc->text_colour_), c.text_colour);
        EXPECT_EQ(doc->legend_font_.face(), c.font);
        EXPECT_EQ(doc->master_plot_ == plot, c.master);
        EXPECT_EQ(doc->master_trace_ == plot->Traces().front(), c.version > 1);
        EXPECT_EQ(doc->wave_number_uses_, (std::vector<std::int32_t>{0, 1, 0}));
        ASSERT_EQ(doc->Labels().size(), 1u);
        EXPECT_EQ(doc->Labels().front()->trace, plot->Traces().front());
        // Packs the clock node, bus count and name count into one text. Versions 5 and 6 give
        // "'clk' 0 names 1" because these fixtures list a bus name but no bus object.
        std::ostringstream digital;
        digital << "'" << doc->digital_clock_node_ << "' " << doc->digital_buses_.size() << " names "
                << doc->digital_bus_names_.size();
        EXPECT_EQ(digital.str(), c.digital);
        EXPECT_EQ(doc->digital_clock_trace_ != nullptr, c.version > 4);
        EXPECT_TRUE(shell.messages.empty());
    }
}

// The version of a transfer is its own: a version-4 file reads the same
// after a version-6 one, and a header without a version is read as the
// oldest version that takes the whole file, whatever was read before.
TEST_F(GraphFileTest, TheVersionComesFromTheFileAlone)
{
    const Bytes v4 = document_fixture({4});
    auto before = open_bytes(v4);
    ASSERT_TRUE(before);
    const std::string expected = describe(*before);
    // Opened only for its effect on any state kept between reads; the document is dropped at once.
    ASSERT_TRUE(open_bytes(document_fixture({6})));
    auto after = open_bytes(v4);
    ASSERT_TRUE(after);
    EXPECT_EQ(describe(*after), expected);

    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        auto with = open_bytes(document_fixture({version}));
        // Opens a record of a different version in between, 1 when the tested one is 6 and 6
        // otherwise. If the reader remembered the last version, the header without one would then
        // be read wrongly.
        ASSERT_TRUE(open_bytes(document_fixture({version == 6 ? 1 : 6})));
        auto without = open_bytes(document_fixture({version, false}));
        ASSERT_TRUE(with && without) << (shell.messages.empty() ? "" : shell.messages.front());
        EXPECT_EQ(describe(*without), describe(*with));
    }
}

// A version 5 record can hold a bus but has no place for logic types or levels. The reader adds
// one zero entry per bus, so the lists keep the same length as the buses.
TEST_F(GraphFileTest, VersionFiveBusesGetZeroLevels)
{
    auto doc = open_bytes(document_fixture({5, true, true}));
    ASSERT_TRUE(doc) << (shell.messages.empty() ? "" : shell.messages.front());
    ASSERT_EQ(doc->digital_buses_.size(), 1u);
    EXPECT_EQ(doc->digital_logic_types_, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(doc->digital_low_levels_, (std::vector<double>{0.0}));
    EXPECT_EQ(doc->digital_high_levels_, (std::vector<double>{0.0}));
}

// ---- Files that are not graph documents, and damaged ones

TEST_F(GraphFileTest, FilesThatCannotBeReadGiveOneMessageAndNoDocument)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // Index 13 is the digit of the version: one length byte, then twelve characters up to and
    // including the point. Index 1, changed further down, is the first letter of the header.
    Bytes unknown_version = document_fixture({4});
    unknown_version[13] = '9';
    Bytes bad_suffix = B().text("Trova5Graph").i32(0).b; // fits no version
    Bytes digits = document_fixture({4});
    digits[1] = 't';
    Bytes tail = document_fixture({4});
    tail.push_back(0); // bytes after the record are left alone
    const Case cases[] = {
        {"another header", B().text("Drav5Drwg.18").i32(0).b, "This is not a Trova5 document."},
        {"case differs", digits, "This is not a Trova5 document."},
        {"empty file", {}, "Failed to open document."},
        {"version 9", unknown_version, "Failed to open document."},
        {"no version fits", bad_suffix, "Failed to open document."},
        {"unknown embedded class",
         [] {
             Bytes b = document_fixture({4});
             // Cuts off the final 32-bit count of embedded items, which is 0 in the fixture, and
             // puts a count of 1 there, followed by a class that cannot be created.
             b.resize(b.size() - 4);
             return B{b}.i32(1).new_class("CTrovaCntrItem").b;
         }(),
         "Failed to open document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.messages.clear();
        EXPECT_FALSE(open_bytes(c.bytes));
        // Compares the entire list, so a second message for the same failure is an error as well.
        EXPECT_EQ(shell.messages, (std::vector<std::string>{c.message}));
    }
    shell.messages.clear();
    EXPECT_TRUE(open_bytes(tail));
    EXPECT_FALSE(open(temp.file("missing.grf")));
    EXPECT_EQ(shell.messages, (std::vector<std::string>{"Failed to open document."}));
}

// Every truncation and byte flip of a saved document either reads or gives
// exactly one message and leaves the document empty.
TEST_F(GraphFileTest, DamagedFilesGiveOneMessageAndLeaveAnEmptyDocument)
{
    auto doc = new_document();
    build_sample(*doc);
    const std::string saved = temp.file("sample.grf");
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    // Damage is done to the bare record and not to the compound file, so each case tests the
    // document's reader.
    const Bytes full = contents_of(saved);
    const std::string path = temp.file("damaged.grf");
    int failures = 0;
    const auto check = [&](const Bytes& bytes, const std::string& what) {
        shell.messages.clear();
        write_bytes(path, bytes);
        // The document is made here and not through open, which would throw it away on failure;
        // its state after the failed read is what has to be checked.
        TestDoc reader(program);
        if (reader.OnOpenDocument(path)) {
            EXPECT_TRUE(shell.messages.empty()) << what;
            return;
        }
        ++failures;
        EXPECT_EQ(shell.messages.size(), 1u) << what;
        EXPECT_TRUE(reader.Plots().empty() && reader.Labels().empty() && !reader.CurrentPlot()) << what;
        // The sample stores another background colour, so white shows that a partly read record
        // was undone and not just abandoned halfway.
        EXPECT_EQ(reader.background_colour_, 0xFFFFFFu) << what;
    };
    for (std::size_t n = 0; n < full.size(); ++n)
        check(Bytes(full.begin(), full.begin() + static_cast<long>(n)), "cut at " + std::to_string(n));
    for (std::size_t at = 0; at < full.size(); ++at)
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = full;
            bad[at] ^= flip;
            check(bad, "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
        }
    // Guards against a test that passes because nearly everything opens. The bound equals the
    // number of cuts, though failures from flipped bytes count towards it too.
    EXPECT_GE(failures, static_cast<int>(full.size()));
}

// Covers how the number is taken from the header. Text after the digits is ignored, 12 and a
// number too large for an int both come out as 7, and -2 is passed on as it is. Without digits
// after the point, or without the name before it, there is no version.
TEST(GraphFileHeader, VersionAfterThePoint)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"Trova5Graph.4", 4},           {"Trova5Graph.6", 6},           {"Trova5Graph.12x", 7},
        {"Trova5Graph.99999999999", 7}, {"Trova5Graph.-2", -2},         {"Trova5Graph.0", 0},
        {"Trova5Graph", std::nullopt},  {"Trova5Graph.", std::nullopt}, {"Trova5Graph.x1", std::nullopt},
        {".4", std::nullopt},
    };
    for (const auto& [header, version] : cases)
        EXPECT_EQ(graphdoc::HeaderFileVersion(header), version) << header;
}

// A face name that fills its 32 characters is cut to 31 when read.
TEST_F(GraphFileTest, LegendFontFaceWithoutItsEndIsCut)
{
    Bytes bytes = document_fixture({4});
    const std::string face = "Tahoma";
    // The legend font holds the only "Tahoma" in the record, so the first match is the start of
    // its face field. Overwriting all 32 bytes removes the terminating zero.
    const auto at = std::search(bytes.begin(), bytes.end(), face.begin(), face.end());
    ASSERT_NE(at, bytes.end());
    std::fill(at, at + 32, static_cast<std::uint8_t>('W'));
    auto doc = open_bytes(bytes);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->legend_font_.face(), std::string(31, 'W'));
}

// ---- The Save command

TEST_F(GraphFileTest, SaveUsesTheDocumentsPathOrTheChosenOne)
{
    struct Case {
        const char* what;
        bool has_path;
        const char* chosen;
        bool saved;
    };
    const Case cases[] = {
        {"named document", true, "", true},
        {"untitled, name chosen", false, "chosen.grf", true},
        {"untitled, dialog cancelled", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = new_document();
        if (c.has_path)
            doc->SetPath(temp.file("named.grf"));
        doc->SetModifiedFlag();
        // Puts an entry into each chain, since chains that start out empty could not show whether
        // the save cleared them.
        doc->undo_chain_.PushBlank();
        doc->redo_chain_.PushBlank();
        // An empty name stands for a cancelled dialog. The named document gets one too and is
        // still saved, so its own path must take precedence.
        const std::string chosen = *c.chosen ? temp.file(c.chosen) : std::string();
        EXPECT_EQ(doc->OnFileSave(chosen), c.saved);
        EXPECT_EQ(doc->IsModified(), !c.saved);
        // A save ends the undo history; a cancelled one keeps it.
        EXPECT_EQ(doc->undo_chain_.IsEmpty(), c.saved);
        EXPECT_EQ(doc->redo_chain_.IsEmpty(), c.saved);
        if (c.saved)
            EXPECT_TRUE(std::filesystem::exists(doc->Path()));
        else
            EXPECT_TRUE(doc->Path().empty());
    }
    auto doc = new_document();
    EXPECT_FALSE(doc->OnFileSave(temp.file("no/such/folder/x.grf")));
    // The messages were not cleared after the loop, so this also shows that none of the three
    // earlier cases, the cancelled one included, reported anything.
    EXPECT_EQ(shell.messages, (std::vector<std::string>{"Failed to save document."}));
}

// A save that fails while its new file is written (here the file-size limit
// stops it) gives its one message, keeps the document modified, and leaves
// the old file whole with nothing of its own beside it.
TEST_F(GraphFileTest, FailedSaveLeavesTheOldFileAsItWas)
{
    auto doc = new_document();
    const std::string path = temp.file("kept.grf");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const Bytes before = read_bytes(path);
    build_sample(*doc);
    doc->SetModifiedFlag();
    // The size limit is set in a child process because it would otherwise hold for the rest of the
    // test program. The child has its own copies of the document and the shell but works in the
    // same folder.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past 1024 bytes fails with an error and does not end
        // the process, so the save has to deal with it. The sample must take more than that, or
        // the save would succeed and the child report failure.
        const struct rlimit limit {
            1024, 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The results are gathered into the exit status, because checks made in the child would
        // not reach the parent's test result. Leaving through _exit skips destructors, so the
        // child does not delete the folder the parent still needs.
        const bool saved = doc->OnSaveDocument(path);
        const bool told = shell.messages == std::vector<std::string>{"Failed to save document."};
        ::_exit(!saved && told && doc->IsModified() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(path), before);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"kept.grf"});
}

// A Save As killed while it writes (here a large graph, killed once its new
// file has grown to 1 MB) keeps the previous file byte for byte; the new
// file it left is removed by the next save of that file.
TEST_F(GraphFileTest, ASaveKilledWhileItWritesKeepsTheOldFile)
{
    auto doc = new_document();
    const std::string path = temp.file("kept.grf");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const Bytes before = read_bytes(path);
    // The names are sorted because a directory is listed in no particular order.
    const auto names_in_folder = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        script::ActiveScriptContext own(doc->Bridge()->Context());
        auto* plot = new graph::CGraphPlot(doc.get());
        doc->AppendPlot(plot);
        // Makes 2 × 2^20 = 2,097,152 points, twice as many as the limit below has bytes, so the
        // save is stopped even at one byte per point.
        add_trace(*plot, "v(out)", 1, std::vector<double>(std::size_t{2} << 20, 0.5));
    }
    // The kernel kills the save in the middle of its writing: at the write
    // that takes its new file past the file-size limit (the signal's own
    // action ends the process, without a core file).
    constexpr rlim_t kKilledAtBytes = rlim_t{1} << 20;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit no_core {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &no_core);
        const struct rlimit limit {
            kKilledAtBytes, kKilledAtBytes
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Clearing the path makes the document untitled, so OnFileSave goes by the name it is
        // given. If it returns at all, the child exits normally and the check on the signal below
        // fails.
        doc->SetPath({});
        doc->OnFileSave(path);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before its new file reached " << kKilledAtBytes << " bytes";
    ASSERT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_EQ(names_in_folder().size(), 2u) << "the killed save's new file is still there";

    // The parent's document was untouched by the child, so this save writes the large graph in
    // full and also has the leftover file to clear away.
    ASSERT_TRUE(doc->OnFileSave(path));
    EXPECT_EQ(names_in_folder(), std::vector<std::string>{"kept.grf"});
    EXPECT_NE(read_bytes(path), before);
}

// Expects everything before the last separator, without the separator itself, and accepts both
// backslashes and slashes whatever the platform. An empty source or a bare file name gives no
// folder.
TEST_F(GraphFileTest, SaveDialogStartsInTheSourceFilesFolder)
{
    auto doc = new_document();
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"run.raw", ""},
        {"C:\\sims\\amp\\run.raw", "C:\\sims\\amp"},
        {"/home/user/amp/run.raw", "/home/user/amp"},
    };
    for (const auto& [source, folder] : cases) {
        shell.source_text = source;
        EXPECT_EQ(doc->SaveDialogFolder(), folder) << source;
    }
}

} // namespace
