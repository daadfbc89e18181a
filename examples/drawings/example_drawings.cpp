// Builds the suite's example drawings through the drawing model, the browser
// object and the set-up object, drawn as schematics (the built-in library's
// symbols joined by wires, grounds and named nets), and saves each with its
// netlist:
//   rc/rc.DWG       an RC low-pass driven by a pulse, with a transient analysis
//                   and a rise-time test for Simulation Control
//   amp/amp.DWG     a transistor amplifier with an AC analysis
//   hier/top.DWG    a drawing that places the subdrawing of hier/divide.DWG
// Usage: example_drawings <output folder>
#include "browser/automation/part_browser.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/test_records.h"
#include "browser/parts/source.h"
#include "platform/message_service.h"
#include "platform/text.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing_builder.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "setup/edit_controls.h"
#include "setup/sim_setup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace schematic;

namespace {

// The drawings are made without a launcher: a save that links its drawing to
// the launcher finds none here and starts none.
class NoLauncher : public browser::RunningObjectTable {
public:
    bool IsRunning(const std::string&) override { return false; }
    std::shared_ptr<platform::Dispatch> GetActive(const std::string&) override { return nullptr; }
    std::shared_ptr<platform::Dispatch> Create(const std::string& progId) override
    {
        throw platform::DispatchError(platform::DispatchStatus::ObjectNotRunning, progId + " is not started here");
    }
};
constexpr const char* kNoLauncherMessage = "Unable to locate 'Marriks'.";

// Points of a drawing in 0.01 mm, y up, relative to where its circuit
// stands on the page; the symbols' pins lie on a grid of 2.54 mm.
struct Grid {
    Point32 origin;
    Point32 operator()(std::int32_t x, std::int32_t y) const { return {origin.x + x, origin.y + y}; }
};

// Orientation codes of a placed symbol.
constexpr int kAsDrawn = 0;
constexpr int kDown = 1;    // a two-pin symbol drawn left to right, turned to run top to bottom
constexpr int kFlipped = 2; // turned half round

struct Example {
    explicit Example(CDravApp& app)
    {
        drawing = std::make_unique<CDravDrawing>(app);
        drawing->OnNewDocument();
        doc = dynamic_cast<browser::PartBrowser*>(drawing->Browser().Object());
        setupObject = dynamic_cast<setup::CEditControls*>(drawing->Setup().Object());
        builder = std::make_unique<DrawingBuilder>(*drawing);
    }

    // A new browser part of an element letter with its value; placed by Put.
    int New(const std::string& kind, const std::string& value)
    {
        const int id = doc->GetNewPartId(kind, 0);
        if (id < 0)
            throw std::runtime_error("the browser cannot make a part " + kind);
        doc->partAt(id)->SetRefDes("");
        if (!value.empty())
            doc->partAt(id)->SetProperty(1, value);
        return id;
    }

    CDravPart& Put(int id, Point32 at, int orientation = kAsDrawn)
    {
        // The label text is made when the reference is given: again, now
        // that the values are set.
        browser::Part& made = *doc->partAt(id);
        made.SetRefDes(made.refDes);
        CDravPart* part = builder->PlaceAt(id, at, orientation);
        if (!part)
            throw std::runtime_error("the symbol of a part cannot be loaded (is the library dv/symlib.sym built?)");
        return *part;
    }

    CDravPart& Part(const std::string& kind, const std::string& value, Point32 at, int orientation = kAsDrawn)
    {
        return Put(New(kind, value), at, orientation);
    }

    CDravWire& Wire(Point32 from, Point32 to)
    {
        CDravWire* wire = builder->Wire(from, to);
        if (!wire)
            throw std::runtime_error("a wire could not be drawn");
        return *wire;
    }

    // A wire carrying a named net, its name shown on it.
    void Net(const std::string& name, Point32 from, Point32 to) { builder->NameNet(Wire(from, to), name); }

    // A short wire down from a pin to a ground symbol.
    void Ground(Point32 pin, Point32 ground)
    {
        Wire(pin, ground);
        if (!builder->GroundAt(ground))
            throw std::runtime_error("the ground symbol cannot be placed");
    }

    void Port(const std::string& name, Point32 at, int orientation)
    {
        if (!builder->ConnectorAt(at, name, orientation))
            throw std::runtime_error("the connector " + name + " cannot be placed");
    }

    setup::CConfiguration& Setup(const std::string& name)
    {
        drawing->Setup().SetConfiguration(name);
        return *setupObject->SetupObject()->Active();
    }

    void Save(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        if (!drawing->DoSave(path, true))
            throw std::runtime_error("cannot save " + path);
        std::printf("%s\n", path.c_str());
    }

    std::unique_ptr<CDravDrawing> drawing;
    browser::PartBrowser* doc = nullptr;
    setup::CEditControls* setupObject = nullptr;
    std::unique_ptr<DrawingBuilder> builder;
};

using B = DrawingBuilder;

// The position of a vector in a configuration's vector list, by its name.
int VectorPosition(browser::PartBrowser& doc, int config, const std::string& name)
{
    const browser::VectorList* list = doc.VectorListOf(config);
    for (std::size_t i = 0; list && i < list->references.size(); ++i)
        if (list->references[i] && platform::equalsNoCase(list->references[i]->GetVectorName(&doc), name))
            return static_cast<int>(i);
    std::string names;
    for (std::size_t i = 0; list && i < list->references.size(); ++i)
        names += " " + (list->references[i] ? list->references[i]->GetVectorName(&doc) : std::string("-"));
    throw std::runtime_error("the drawing has no vector " + name + ":" + names);
}

// The RC's test for Simulation Control: the rise of v(out) between 10 % and
// 90 % of its swing over the run takes about 2.2 RC (2.2 ms for 1k and 1u),
// judged within 10 %, and a miss is reported in the alarm summary. Ten times
// the resistance misses it (the swing is then 0.39 V, risen in about 4 ms).
void AddRiseTimeTest(browser::PartBrowser& doc)
{
    doc.BuildSimulationList();
    if (doc.simulations.empty())
        throw std::runtime_error("the drawing has no test configuration");
    browser::Simulation& sim = *doc.simulations.front();
    doc.SelectConfig(sim.configNumber);
    browser::SimRun& run = *sim.GetRun(static_cast<int>(browser::AnalysisKind::TRAN));
    run.tests.push_back(std::make_unique<browser::CTest>());
    browser::CTest& test = *run.tests.back();
    test.owner = &sim;
    test.ownerRun = &run;
    test.kind = 9; // Trise
    test.name = "Trise";
    test.userName = "Rise time";
    test.reportAlarm = 1;
    test.measurements.push_back(std::make_unique<browser::CMeasure>());
    browser::CMeasure& rise = *test.measurements.back();
    rise.test = &test;
    rise.vectorIndex = VectorPosition(doc, sim.configNumber, "v(out)");
    rise.nominal = 2.2e-3;
    rise.relativeHigh = rise.relativeLow = 0.1;
    rise.absoluteHigh = rise.absoluteLow = 0.0;
}

// The source on the left, the resistor along the top, the capacitor down to
// ground on the right.
void BuildRc(CDravApp& app, const std::string& folder)
{
    Example e(app);
    const Grid at{{33020, -33020}};
    const int v = e.New("V", "");
    e.doc->SetPropertyValue(v, browser::Source::kGeneratorRow, "PULSE 0 1 0 1n 1n 1 2");
    CDravPart& source = e.Put(v, at(0, 0));
    CDravPart& r = e.Part("R", "1k", at(1524, 1524));
    CDravPart& c = e.Part("C", "1u", at(3556, 1524), kDown);
    e.Net("in", B::Pin(r, 0), B::Pin(source, 0));
    e.Net("out", B::Pin(r, 1), B::Pin(c, 0));
    e.Ground(B::Pin(source, 1), at(508, -1524));
    e.Ground(B::Pin(c, 1), at(3556, -1524));
    setup::CConfiguration& s = e.Setup("Transient");
    s.tran.SetValues("10u", "5m", "", "", 0);
    s.tran.SetEnabled(true);
    e.drawing->Setup().SetEditControlsText("User", ".meas tran vfinal FIND v(out) AT=5m\r\n");
    AddRiseTimeTest(*e.doc);
    e.Save(folder + "/rc/rc.DWG");
}

// A common-emitter stage: the supply and the input source on the left, the
// base divider and coupling capacitor, the transistor with its collector
// resistor, the output coupled into the load on the right; every ground on
// one line below.
void BuildAmplifier(CDravApp& app, const std::string& folder)
{
    Example e(app);
    const Grid at{{39624, -33528}};
    const std::int32_t groundY = -1524;
    const std::int32_t rail = 3048;
    CDravPart& supply = e.Part("V", "12", at(-6604, 0));
    const int vin = e.New("V", "0");
    e.doc->partAt(vin)->SetProperty(2, "1"); // AC magnitude
    CDravPart& input = e.Put(vin, at(-4572, -508));
    CDravPart& cin = e.Part("C", "10u", at(-3048, 0));
    CDravPart& rb = e.Part("R", "470k", at(-1016, 2540), kDown);
    CDravPart& rc = e.Part("R", "2k", at(508, 2540), kDown);
    const int q = e.New("Q", "");
    browser::Part& p = *e.doc->partAt(q);
    const int m = e.doc->models.FindOrAddModel("QN");
    e.doc->models.at(m)->letter = p.letter;
    p.ParseModelText("NPN BF=150 IS=1e-15 VAF=80", p.GetModelTable(), *e.doc->models.at(m), nullptr);
    p.modelIndex = m;
    ++e.doc->models.at(m)->useCount;
    p.SetModelName("QN");
    p.UpdateModelKind();
    // The label shows the reference and the model (there is no part number).
    p.labelKeys = {0, static_cast<std::uint32_t>(p.modelNameRow)};
    CDravPart& transistor = e.Put(q, at(0, 0));
    CDravPart& cout = e.Part("C", "10u", at(1524, 1016));
    CDravPart& load = e.Part("R", "100k", at(3556, 1016), kDown);

    const Point32 supplyTop = B::Pin(supply, 0);
    e.Wire(supplyTop, {supplyTop.x, at(0, rail).y});
    e.Net("vcc", {supplyTop.x, at(0, rail).y}, at(-1016, rail));
    e.Wire(at(-1016, rail), B::Pin(rb, 0));
    e.Wire(at(-1016, rail), at(508, rail));
    e.Wire(at(508, rail), B::Pin(rc, 0));
    e.Net("in", B::Pin(input, 0), B::Pin(cin, 0));
    e.Net("b", B::Pin(cin, 1), at(-1016, 0));
    e.Wire(B::Pin(rb, 1), at(-1016, 0));
    e.Wire(at(-1016, 0), B::Pin(transistor, 1));
    e.Net("c", B::Pin(rc, 1), at(508, 1016));
    e.Wire(at(508, 1016), B::Pin(transistor, 0));
    e.Wire(at(508, 1016), B::Pin(cout, 0));
    e.Net("out", B::Pin(cout, 1), B::Pin(load, 0));
    for (CDravPart* grounded : {&supply, &input, &transistor, &load}) {
        const Point32 pin = B::Pin(*grounded, grounded == &transistor ? 2 : 1);
        e.Ground(pin, {pin.x, at(0, groundY).y});
    }
    setup::CConfiguration& s = e.Setup("Frequency");
    s.ac.SetValues("10", "10meg", 0, "10");
    s.ac.SetEnabled(true);
    e.Save(folder + "/amp/amp.DWG");
}

// divide.DWG: two resistors between the ports IN and OUT and ground; top.DWG
// drives its subdrawing from a source and loads its output.
void BuildHierarchy(CDravApp& app, const std::string& folder)
{
    const std::string childPath = folder + "/hier/divide.DWG";
    Example child(app);
    const Grid c{{33020, -33020}};
    CDravPart& upper = child.Part("R", "1k", c(1016, 0));
    CDravPart& lower = child.Part("R", "1k", c(3048, 0), kDown);
    child.Port("IN", c(0, 0), kAsDrawn);
    child.Port("OUT", c(5080, 0), kFlipped);
    child.Wire(c(0, 0), B::Pin(upper, 0));
    child.Wire(B::Pin(upper, 1), B::Pin(lower, 0));
    child.Wire(B::Pin(lower, 0), c(5080, 0));
    child.Ground(B::Pin(lower, 1), c(3048, -1524));
    child.Save(childPath);
    child.drawing->Work().name = "DIVIDE";
    child.drawing->Work().visible = {"IN", "OUT"};
    child.drawing->Work().portCount = 2;
    if (!child.drawing->MakeDefaultSubdrawingSymbol({"IN", "OUT"}))
        throw std::runtime_error("the subdrawing was not made");

    Example top(app);
    const Grid t{{33020, -33020}};
    top.drawing->SetPathName(folder + "/hier/top.DWG", false);
    CDravPart& source = top.Part("V", "2", t(0, 0));
    CDravPart* divider = top.builder->PlaceSubdrawingAt(childPath, "DIVIDE", t(2540, 1524));
    if (!divider)
        throw std::runtime_error("the subdrawing was not placed");
    const Point32 out = B::Pin(*divider, 1);
    CDravPart& load = top.Part("R", "1meg", {out.x + 2032, out.y}, kDown);
    top.Net("in", B::Pin(*divider, 0), B::Pin(source, 0));
    top.Net("mid", out, B::Pin(load, 0));
    top.Ground(B::Pin(source, 1), t(508, -1524));
    const Point32 loadFoot = B::Pin(load, 1);
    top.Ground(loadFoot, {loadFoot.x, t(0, -1524).y});
    top.Setup("Operating point").op.SetEnabled(true);
    top.Save(folder + "/hier/top.DWG");
    app.Shell().CloseOpenedDrawings();
}

} // namespace

constexpr char kUsage[] = "usage: example_drawings OUTPUT-FOLDER\n"
                          "Draws the example drawings and saves each with its netlist in OUTPUT-FOLDER:\n"
                          "rc/rc.DWG (an RC low-pass), amp/amp.DWG (an amplifier), hier/top.DWG and\n"
                          "hier/divide.DWG (a drawing placing a subdrawing).\n"
                          "Exit codes: 0 made, 1 a drawing could not be made, 2 the command line could not be read.\n";

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A folder name that starts like an option is taken for one.
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = fs::absolute(argv[1]).string();
    // A mailbox of this program's own: the user's launcher, when one runs,
    // never sees these drawings.
    ::setenv("KORVALEN_SESSION", ("example-drawings-" + std::to_string(::getpid())).c_str(), 1);
    NoLauncher noLauncher;
    browser::LibraryApp().SetRunningObjectTable(&noLauncher);
    browser::RegisterBrowserClass();
    setup::RegisterVantroClass();
    platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    int status = 0;
    try {
        CDravApp app;
        BuildRc(app, folder);
        BuildAmplifier(app, folder);
        BuildHierarchy(app, folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "example drawings: %s\n", e.what());
        status = 1;
    }
    bool unexpected = false;
    for (const auto& m : quiet.shown) {
        if (m.text == kNoLauncherMessage)
            continue;
        unexpected = true;
        std::fprintf(stderr, "example drawings: message: %s\n", m.text.c_str());
    }
    platform::setMessageService(nullptr);
    browser::LibraryApp().SetRunningObjectTable(nullptr);
    return status == 0 && !unexpected ? 0 : 1;
}
