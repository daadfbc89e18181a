// A part's symbol made in the symbol editor as a user makes it, from the
// schematic editor's File > New Symbol to the netlist: every shape kind of
// the tool palette drawn with mouse events, two pins and the markers placed,
// a text typed; the symbol saved into a library in each of the three
// archive versions and opened again from each; then taken as a resistor's
// new symbol (Edit Symbol, "Get New Symbol From the Library...", Replace on
// Drawing), wired and netlisted with its pins in the order they were
// placed.
#include "schematic/shell/ui/drav_app.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/shell/symbol_edit_commands.h"
#include "schematic/shell/tests/drawing_gestures.h"
#include "schematic/shell/tests/program_session.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/symedit/ui/symbol_edit_frame.h"
#include "schematic/symedit/ui/symbol_edit_view.h"
#include "schematic/symedit/ui/symbol_editor_window.h"
#include "schematic/view/ui/drav_page_view.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

using korvalen::test::WaitForEvent;
using platform::Point32;
using symedit::SymbolTool;
using test::Lower;
using test::Said;

constexpr int kZoomDefault = 32954;
constexpr std::int32_t kGrid = 254; // the pins' grid, 0.1 inch

// The words of the netlist's line for the element, lower case; empty when
// it has none.
std::vector<std::string> ElementLine(const fs::path& netlist, const std::string& element)
{
    std::ifstream in(netlist, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(Lower(line));
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty() && w[0] == Lower(element))
            return w;
    }
    return {};
}

// Answers the next modal dialog with this caption as a user does: a click on
// the radio button with the text, then on OK.
class ChoiceDialogAnswer {
public:
    ChoiceDialogAnswer(const QString& caption, const QString& choice) : m_caption(caption), m_choice(choice)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { TryAnswer(); });
        m_timer.start();
    }
    bool answered() const { return m_answered; }

private:
    void TryAnswer()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != m_caption)
            return;
        m_timer.stop();
        for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
            if (button->text() == m_choice)
                QTest::mouseClick(button, Qt::LeftButton);
        QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
        if (box && box->button(QDialogButtonBox::Ok))
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        m_answered = true;
    }

    QString m_caption, m_choice;
    QTimer m_timer;
    bool m_answered = false;
};

// A copy of a symbol as drawn, to compare a reopened one with: the same
// shapes (by class and their own equality) and pins in the same places
// relative to each other, wherever the symbol as a whole was put on the
// page (the first pins are brought together).
class SymbolSnapshot {
public:
    explicit SymbolSnapshot(const symbols::CEditSymbol& symbol) { m_kept.AppendSymbolItems(symbol); }
    // Empty when the symbol shows the same; else what differs.
    std::string DifferenceFrom(const symbols::CEditSymbol& symbol) const
    {
        if (symbol.m_shapes.size() != m_kept.m_shapes.size() || symbol.m_pins.size() != m_kept.m_pins.size() ||
            symbol.m_pins.empty())
            return std::to_string(symbol.m_shapes.size()) + " shapes and " + std::to_string(symbol.m_pins.size()) +
                   " pins instead of " + std::to_string(m_kept.m_shapes.size()) + " and " +
                   std::to_string(m_kept.m_pins.size());
        symbols::CEditSymbol moved;
        moved.AppendSymbolItems(m_kept);
        const Point32 from = m_kept.m_pins[0]->m_origin, to = symbol.m_pins[0]->m_origin;
        moved.OffsetAll(to.x - from.x, to.y - from.y);
        for (std::size_t i = 0; i < moved.m_shapes.size(); ++i)
            if (typeid(*symbol.m_shapes[i]) != typeid(*moved.m_shapes[i]) ||
                !moved.m_shapes[i]->IsEqual(*symbol.m_shapes[i]))
                return "shape " + std::to_string(i) + " (" + typeid(*moved.m_shapes[i]).name() + ") differs";
        for (std::size_t i = 0; i < moved.m_pins.size(); ++i)
            if (symbol.m_pins[i]->m_origin != moved.m_pins[i]->m_origin)
                return "pin " + std::to_string(i + 1) + " moved";
        return {};
    }

private:
    symbols::CEditSymbol m_kept;
};

class SymbolRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        folder = fs::temp_directory_path() / ("symbol_road_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The install root is the build's; the application object is made here.
        test::JoinPrivateSession(folder / "runtime", "symbol-road-" + std::to_string(::getpid()));
        app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value()) << Said(messages);
        frame = app->MainFrame();
        drawing = frame->ActiveDrawing();
        ASSERT_NE(drawing, nullptr) << Said(messages);
        ASSERT_TRUE(WaitForEvent([&] { return frame->ActiveChildFrame() && frame->ActiveChildFrame()->ActiveView(); }));
        view = frame->ActiveChildFrame()->ActiveView();
        app->Context().Preferences().snapToGrid = true;
        app->Context().Preferences().gridDivSize = 0.254;
        frame->resize(1024, 768);
        frame->ActiveChildFrame()->showMaximized();
        QApplication::processEvents();
        frame->OnCommand(kZoomDefault);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (app)
            app->DiscardAllModifications();
        if (editor)
            editor->Document().SetModifiedFlag(false);
        app.reset();
        test::EndStartedPrograms();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // --- the drawing

    schematic::CDravDrwgItem* PlaceByKey(Point32 at, Qt::Key key)
    {
        return test::PlaceByKey(app->Context(), *view, at, key);
    }

    // Straight wires from corner to corner.
    void Wire(const std::vector<Point32>& corners)
    {
        for (std::size_t i = 1; i < corners.size(); ++i)
            if (corners[i] != corners[i - 1])
                test::DragWire(*view, corners[i - 1], corners[i]);
    }

    std::string NodeOf(const schematic::CDravDrwgItem& item, int pin) const
    {
        return Lower(drawing->GetNodeName(item.GetPinNode(pin, false)));
    }

    // --- the symbol editor

    QWidget* Paper() const { return editor->View().viewport(); }
    QPoint Pixel(Point32 p) const { return editor->View().DrawingToPixel(p); }
    // A point of the symbol: so many grid steps right of and below the first
    // shape's corner.
    static Point32 At(int right, int down) { return {27940 + right * kGrid, -27940 - down * kGrid}; }

    void Choose(SymbolTool tool)
    {
        QAction* button = editor->Command(static_cast<int>(tool));
        ASSERT_NE(button, nullptr);
        button->trigger();
    }
    void Drag(Point32 from, Point32 to)
    {
        const QPoint a = Pixel(from), b = Pixel(to);
        QTest::mousePress(Paper(), Qt::LeftButton, {}, a);
        QTest::mouseMove(Paper(), (a + b) / 2);
        QTest::mouseMove(Paper(), b);
        QTest::mouseRelease(Paper(), Qt::LeftButton, {}, b);
    }
    void Click(Point32 at) { QTest::mouseClick(Paper(), Qt::LeftButton, {}, Pixel(at)); }
    // A polyline or polygon: a drag for its first side, a click for each
    // further corner, the last one clicked twice (a double click: press,
    // release, double click, release).
    void DrawPoly(SymbolTool tool, const std::vector<Point32>& corners)
    {
        Choose(tool);
        Drag(corners[0], corners[1]);
        for (std::size_t i = 2; i < corners.size(); ++i)
            Click(corners[i]);
        QTest::mouseDClick(Paper(), Qt::LeftButton, {}, Pixel(corners.back()));
        QTest::mouseRelease(Paper(), Qt::LeftButton, {}, Pixel(corners.back()));
    }
    void DrawEveryShapeKindWithPinsAndMarkers();
    // Save Copy As into the library at the filter line's archive version.
    void SaveCopyAs(const fs::path& library, int filterLine)
    {
        editor->libraryAnswer = [=](const std::string&) {
            return std::optional(symedit::LibraryChoice{library.string(), filterLine});
        };
        editor->streamNameAnswer = [](const symedit::StreamNameQuestion&) { return std::optional<std::string>("RX"); };
        editor->RefreshCommands();
        ASSERT_TRUE(editor->Command(symedit::kCmdSaveSymbolAs)->isEnabled());
        editor->Command(symedit::kCmdSaveSymbolAs)->trigger();
        EXPECT_TRUE(fs::exists(library)) << Said(messages);
        EXPECT_EQ(editor->windowTitle().toStdString(), library.filename().string() + "\\RX - Dravmont Symbol Editor")
            << "the window names the library the symbol went to";
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    fs::path folder;
    std::unique_ptr<CDrav5App> app;
    CMainFrame* frame = nullptr;
    schematic::CDravDrawing* drawing = nullptr;
    schematic::CDravPageView* view = nullptr;
    symedit::CSymbolEditFrame* editor = nullptr;
};

void SymbolRoad::DrawEveryShapeKindWithPinsAndMarkers()
{
    const std::pair<SymbolTool, std::pair<Point32, Point32>> drags[] = {
        {SymbolTool::Line, {At(0, 0), At(4, 0)}},           {SymbolTool::QuarterEllipse, {At(6, 0), At(9, -3)}},
        {SymbolTool::HalfEllipse, {At(11, 0), At(15, -2)}}, {SymbolTool::Bezier, {At(17, 0), At(21, -3)}},
        {SymbolTool::Rectangle, {At(0, 4), At(4, 7)}},      {SymbolTool::RoundRectangle, {At(6, 4), At(10, 7)}},
        {SymbolTool::Ellipse, {At(12, 4), At(16, 7)}},
    };
    for (const auto& [tool, ends] : drags) {
        Choose(tool);
        Drag(ends.first, ends.second);
    }
    DrawPoly(SymbolTool::Polyline, {At(0, 10), At(2, 12), At(4, 10)});
    DrawPoly(SymbolTool::Polygon, {At(6, 10), At(8, 12), At(10, 10)});

    Choose(SymbolTool::Text);
    Click(At(12, 11));
    auto* textEditor = Paper()->findChild<QPlainTextEdit*>();
    ASSERT_NE(textEditor, nullptr) << "the Text tool's click opened no editor";
    QTest::keyClicks(textEditor, "RX");

    // Pin 1 on the right, pin 2 on the left: the netlist takes them in this order.
    Choose(SymbolTool::Pin);
    Click(At(24, 6));
    Click(At(-4, 6));
    Choose(SymbolTool::StartPoint);
    Click(At(-4, 6));
    ASSERT_EQ(editor->View().Tools().Tool(), SymbolTool::EndPoint) << "the starting point leads to the ending point";
    Click(At(24, 6));
    Choose(SymbolTool::Select);
}

TEST_F(SymbolRoad, ADrawnSymbolSavedInEachVersionReplacesAResistorsSymbolAndNetlists)
{
    // 1. File > New Symbol in the schematic editor opens the symbol editor.
    frame->OnCommand(schematic::kNewSymbolCommand);
    ASSERT_TRUE(app->SymbolEditor().IsOpen()) << Said(messages);
    editor = app->SymbolEditor().Frame();
    editor->resize(900, 700);
    QApplication::processEvents();
    if (!editor->Command(symedit::kCmdSnapToGrid)->isChecked())
        editor->Command(symedit::kCmdSnapToGrid)->trigger();
    for (const Point32 corner : {At(-4, -3), At(24, 12)})
        ASSERT_TRUE(Paper()->rect().contains(Pixel(corner))) << "the symbol's place is out of the window";

    // 2. Every shape kind, the text, two pins and the markers.
    ASSERT_NO_FATAL_FAILURE(DrawEveryShapeKindWithPinsAndMarkers());
    ASSERT_TRUE(messages.shown.empty()) << Said(messages);
    const symbols::CEditSymbol& drawn = editor->Document().Symbol();
    const std::vector<const std::type_info*> kinds = {
        &typeid(symbols::CShapeLine),   &typeid(symbols::CShapeArc),    &typeid(symbols::CShapeHalfEllipse),
        &typeid(symbols::CShapeBezier), &typeid(symbols::CShapeRect),   &typeid(symbols::CShapeRoundRect),
        &typeid(symbols::CShapeOval),   &typeid(symbols::CShapePolyLn), &typeid(symbols::CShapePolyGn),
        &typeid(symbols::CShapeText),
    };
    ASSERT_EQ(drawn.m_shapes.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(typeid(*drawn.m_shapes[i]), *kinds[i]) << "shape " << i;
    const auto* polyline = dynamic_cast<const symbols::CShapePolyLn*>(drawn.m_shapes[7].get());
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->AbsoluteVertices(), (std::vector<Point32>{At(0, 10), At(2, 12), At(4, 10)}))
        << "the corners clicked, the double click adding none";
    const auto* polygon = dynamic_cast<const symbols::CShapePolyGn*>(drawn.m_shapes[8].get());
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->m_closed);
    EXPECT_EQ(dynamic_cast<const symbols::CShapeText&>(*drawn.m_shapes[9]).GetText(), "RX");
    ASSERT_EQ(drawn.m_pins.size(), 2u);
    EXPECT_EQ(drawn.m_pins[0]->m_origin, At(24, 6));
    EXPECT_EQ(drawn.m_pins[1]->m_origin, At(-4, 6));
    ASSERT_NE(drawn.m_startMarker, nullptr);
    ASSERT_NE(drawn.m_endMarker, nullptr);
    EXPECT_EQ(drawn.m_startMarker->m_origin, At(-4, 6));
    EXPECT_EQ(drawn.m_endMarker->m_origin, At(24, 6));
    const SymbolSnapshot kept(drawn);

    // 3. Saved into a library at each archive version, and opened again.
    struct Version {
        const char* file;
        int filterLine;
        std::uint32_t textLineEnds; // what a text's stored form says of the version
    };
    const Version versions[] = {{"road7.SYM", 1, symbols::kLineEndsWords},
                                {"road5.SYM", 2, symbols::kLineEndsBytes},
                                {"road4.SYM", 3, symbols::kLineEndsNone}};
    for (const Version& version : versions) {
        SCOPED_TRACE(version.file);
        ASSERT_NO_FATAL_FAILURE(SaveCopyAs(folder / version.file, version.filterLine));
        EXPECT_FALSE(editor->Document().IsModified()) << Said(messages);
    }
    // Closed, and opened again from the schematic editor's recent symbols
    // (the last one saved first), then each library in turn.
    editor->close();
    ASSERT_FALSE(app->SymbolEditor().IsOpen());
    editor = nullptr;
    frame->OnCommand(schematic::kFirstRecentSymbolCommand);
    ASSERT_TRUE(app->SymbolEditor().IsOpen()) << Said(messages);
    editor = app->SymbolEditor().Frame();
    EXPECT_EQ(editor->Document().PathName(), (folder / "road4.SYM").string());
    EXPECT_EQ(editor->Document().StreamName(), "RX");
    for (const Version& version : versions) {
        SCOPED_TRACE(version.file);
        ASSERT_TRUE(editor->OpenSymbol((folder / version.file).string() + "\\RX")) << Said(messages);
        const symbols::CEditSymbol& reopened = editor->Document().Symbol();
        EXPECT_EQ(kept.DifferenceFrom(reopened), "");
        ASSERT_EQ(reopened.m_shapes.size(), kinds.size());
        EXPECT_EQ(reopened.m_shapes[9]->m_penWidth, version.textLineEnds) << "the stream's archive version";
    }

    // 4. A resistor on a drawing takes the symbol: Edit Symbol, the symbol
    // from the library, Replace on Drawing.
    const Point32 origin = view->PixelToDrawing({160, 160});
    const auto on = [&](std::int32_t dx, std::int32_t dy) {
        return app->Context().Preferences().SnapPointToGrid(Point32{origin.x + dx, origin.y + dy});
    };
    schematic::CDravDrwgItem* source = PlaceByKey(on(0, -2540), Qt::Key_V);
    ASSERT_NE(source, nullptr) << Said(messages);
    schematic::CDravDrwgItem* ground = PlaceByKey(on(0, -10160), Qt::Key_O);
    ASSERT_NE(ground, nullptr) << Said(messages);
    schematic::CDravDrwgItem* resistor = PlaceByKey(on(7620, 0), Qt::Key_R);
    ASSERT_NE(resistor, nullptr) << Said(messages);
    ASSERT_TRUE(resistor->m_selected);
    const symbols::CDravSymbol* before = resistor->m_symbol;

    editor->fileAnswer = [&](const symedit::FileQuestion&) {
        return std::optional<std::string>((folder / "road4.SYM").string() + "\\RX");
    };
    ChoiceDialogAnswer fromLibrary(QStringLiteral("New Symbol Source"),
                                   QStringLiteral("Get New Symbol From the Library..."));
    frame->OnCommand(schematic::kEditSymbolCommand);
    EXPECT_TRUE(fromLibrary.answered());
    ASSERT_EQ(app->SymbolEditor().Frame(), editor);
    EXPECT_EQ(kept.DifferenceFrom(editor->Document().Symbol()), "") << "the library's symbol in the editor";
    editor->RefreshCommands();
    ASSERT_TRUE(editor->Command(symedit::kCmdReplaceOnDrawing)->isEnabled()) << "two pins replace two";
    ChoiceDialogAnswer scope(QStringLiteral("Replace On Drawing"),
                             QStringLiteral("Replace only the symbols of the selected items."));
    editor->Command(symedit::kCmdReplaceOnDrawing)->trigger();
    EXPECT_TRUE(scope.answered());
    ASSERT_NE(resistor->m_symbol, before) << Said(messages);
    ASSERT_EQ(resistor->m_symbol->m_shapes.size(), kinds.size());
    ASSERT_EQ(resistor->GetPinCount(), 2);

    // 5. Wired: the symbol's first pin to the source, its second to ground;
    // saved, the netlist holds the resistor on those nodes in that order.
    // Pin 1 up, across to above the source and down; pin 2 down to the
    // ground's level and across; the source down and across.
    const Point32 pin1 = resistor->GetPinPoint(0, false), pin2 = resistor->GetPinPoint(1, false);
    const Point32 top = source->GetPinPoint(0, false), bottom = source->GetPinPoint(1, false);
    const Point32 earth = ground->GetPinPoint(0, false);
    ASSERT_GT(pin1.x, pin2.x) << "pin 1 was placed right of pin 2";
    QTest::keyClick(view, Qt::Key_W);
    const std::int32_t above = pin1.y + 2540;
    Wire({pin1, {pin1.x, above}, {top.x, above}, top});
    Wire({pin2, {pin2.x, earth.y}, earth});
    Wire({bottom, {earth.x, bottom.y}, earth});
    QTest::keyClick(view, Qt::Key_Escape);
    const fs::path path = folder / "road.DWG";
    ASSERT_TRUE(drawing->DoSave(path.string(), true)) << Said(messages);
    const fs::path netlist = folder / "road.CIR";
    ASSERT_TRUE(fs::exists(netlist));
    const std::string sourceNode = NodeOf(*source, 0);
    EXPECT_NE(sourceNode, "0");
    EXPECT_EQ(NodeOf(*source, 1), "0");
    EXPECT_EQ(NodeOf(*resistor, 0), sourceNode);
    EXPECT_EQ(NodeOf(*resistor, 1), "0");
    const std::vector<std::string> line = ElementLine(netlist, drawing->GetPartString(resistor->m_partId));
    ASSERT_GE(line.size(), 3u) << "no line for " << drawing->GetPartString(resistor->m_partId);
    EXPECT_EQ(line[1], sourceNode) << "pin 1 of the drawn symbol";
    EXPECT_EQ(line[2], "0") << "pin 2 of the drawn symbol";
}

} // namespace
} // namespace drav5
