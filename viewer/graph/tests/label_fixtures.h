// Shared fixtures of the label tests: a document with settable answers, the
// hand-built bytes of the common label part, the archive world the labels
// load in.
#pragma once

#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_label.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/golden_image.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <memory>
#include <string>

namespace graph_test {

// Builds label archives by hand and runs labels through load and store against a fixed set of
// mapped objects. The bytes from base_label_bytes refer to the document and traces by index, and
// LabelArchiveWorld maps its own objects in that same order before a label is read or written, so
// both sides must agree on the numbering. Loaded labels point into the world that loaded them,
// which therefore has to outlive their use. The document answers from plain fields that a test
// sets; its pointers are not owned.
class LabelDocument : public graph::GraphDocument {
public:
    graph::CGraphPlot* FirstPlot() const override { return first; }
    graph::CGraphPlot* MasterPlot() const override { return master; }
    graph::CGraphTrace* MasterTrace() const override { return master_trace_; }
    std::uint32_t LabelFontColour() const override { return 0x00400080; }
    std::uint32_t LabelBorderColour() const override { return 0x00802000; }
    std::uint32_t BackgroundColourPreference() const override { return bkgnd; }
    bool RelativeLabelFonts() const override { return relative; }
    bool IsEmbeddedView() const override { return embedded; }
    bool IsInPlaceActive() const override { return in_place; }
    int LegendDigits() const override { return digits; }
    graph::RichTextRenderer* GetRichTextRenderer() const override { return renderer; }

    graph::CGraphPlot* first = nullptr;
    graph::CGraphPlot* master = nullptr;
    graph::CGraphTrace* master_trace_ = nullptr;
    std::uint32_t bkgnd = 0xFFFFFF;
    bool relative = false, embedded = false, in_place = false;
    int digits = 3;
    graph::RichTextRenderer* renderer = nullptr;
};

// The common part of a label, after its class tag: document 1, traces 2
// and 3 (0: null), kind and anchor settings as given.
inline void base_label_bytes(ArchiveBytes& b, int kind, int style, bool fixed, unsigned trace = 2, unsigned second = 3)
{
    b.u16(1).i32(2500).i32(7500).i32(1).i32(0x00E0F0FF).text("added");
    // With the defaults, index 2 resolves to the world's a and, further down, index 3 to its b.
    // The fractions used here are exact in binary, so a test can compare them for equality.
    b.u16(trace).f64(1.5).i32(style).i32(fixed ? 1 : 0);
    b.i32(kind).f64(0.25).f64(2.75);
    b.i32(0).i32(1).i32(1).i32(0).i32(0).i32(1);
    b.u16(second).f64(2.5);
}

// The document and two traces, mapped (indices 1 to 3) before the label.
struct LabelArchiveWorld {
    LabelDocument doc;
    graph::CGraphTrace a, b;

    // The order of these calls is the numbering: doc gets 1, a gets 2, b gets 3. Swapping two of
    // them would make the hand-built bytes name the wrong object.
    void map_all(platform::Archive& ar)
    {
        ar.mapObject(&doc);
        ar.mapObject(&a);
        ar.mapObject(&b);
    }

    template <class Label>
    std::unique_ptr<Label> load(const Bytes& bytes, int version = 4)
    {
        platform::MemoryStream stream(bytes);
        platform::Archive ar(stream, platform::Archive::Load);
        graph::GraphArchivePass pass(version, graph::kArchiveDocument);
        pass.document = &doc;
        platform::ArchivePassScope scope(ar, pass);
        map_all(ar);
        std::unique_ptr<Label> label = ar.readOwnedObject<Label>();
        // A label that reads too few bytes would still load, so the leftover count is checked as
        // well.
        EXPECT_EQ(ar.remainingBytes(), 0u);
        return label;
    }

    // Writes with version 4, the default of load(), so the result can be fed straight back. The
    // label should refer to this world's own objects, since those are the ones mapped.
    Bytes store(const graph::CBaseLabel& label)
    {
        platform::MemoryStream stream;
        {
            platform::Archive ar(stream, platform::Archive::Store);
            graph::GraphArchivePass pass(4, graph::kArchiveDocument);
            pass.document = &doc;
            platform::ArchivePassScope scope(ar, pass);
            map_all(ar);
            ar.writeObject(&label);
            // The archive is closed, and its scope left, before the stream's data is taken.
            ar.close();
        }
        return stream.data();
    }

    // Every cut of the bytes fails as an archive error; every single-byte
    // corruption loads a label naming only the mapped objects, or fails so.
    template <class Label>
    void expect_sound_loads(const Bytes& bytes)
    {
        // The full length is left out because it must load: 10 bytes give cuts of 0 to 9. A new
        // world for each cut keeps a failed load from affecting the next.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            LabelArchiveWorld w;
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_THROW(w.load<Label>(cut), platform::ArchiveError) << "cut at " << n;
        }
        for_each_corruption(bytes, [](platform::Archive& ar, std::size_t i) {
            LabelArchiveWorld w;
            graph::GraphArchivePass pass(4, graph::kArchiveDocument);
            pass.document = &w.doc;
            platform::ArchivePassScope scope(ar, pass);
            w.map_all(ar);
            std::unique_ptr<Label> label = ar.readOwnedObject<Label>();
            // A changed byte may turn the label itself into a null reference, which is an
            // acceptable result.
            if (!label)
                return;
            EXPECT_TRUE(!label->Document() || label->Document() == &w.doc) << "byte " << i;
            // Either trace may come back as a, b or null, because a corrupted index can validly
            // name another mapped trace, such as 3 in place of 2.
            for (graph::CGraphTrace* t : {label->GetTrace(), label->GetSecondTrace()})
                EXPECT_TRUE(!t || t == &w.a || t == &w.b) << "byte " << i;
        });
    }
};

} // namespace graph_test
