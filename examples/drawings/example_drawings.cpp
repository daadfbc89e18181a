// Builds the suite's example drawings through the drawing model, the browser
// object and the set-up object, and saves each with its netlist:
//   rc/rc.DWG       an RC low-pass driven by a pulse, with a transient analysis
//   amp/amp.DWG     a transistor amplifier with an AC analysis
//   hier/top.DWG    a drawing that places the subdrawing of hier/divide.DWG
// Usage: example_drawings <output folder>
#include "browser/automation/part_browser.h"
#include "browser/launcher/marriks_link.h"
#include "browser/parts/source.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing_builder.h"
#include "schematic/document/editor_shell.h"
#include "setup/edit_controls.h"
#include "setup/sim_setup.h"

#include <cstdio>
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

struct Example {
    explicit Example(CDravApp& app)
    {
        drawing = std::make_unique<CDravDrawing>(app);
        drawing->OnNewDocument();
        doc = dynamic_cast<browser::PartBrowser*>(drawing->Browser().Object());
        setupObject = dynamic_cast<setup::CEditControls*>(drawing->Setup().Object());
        builder = std::make_unique<DrawingBuilder>(*drawing);
    }

    int Part(const std::string& kind, const std::string& value, std::vector<std::string> nets)
    {
        const int id = doc->GetNewPartId(kind, 0);
        if (id < 0)
            throw std::runtime_error("the browser cannot make a part " + kind);
        doc->partAt(id)->SetRefDes("");
        if (!value.empty())
            doc->partAt(id)->SetProperty(1, value);
        if (!builder->Place(id, nets))
            throw std::runtime_error("the part " + kind + " cannot be placed");
        return id;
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

void BuildRc(CDravApp& app, const std::string& folder)
{
    Example e(app);
    const int v = e.Part("V", "", {"in", "0"});
    e.doc->SetPropertyValue(v, browser::Source::kGeneratorRow, "PULSE 0 1 0 1n 1n 1 2");
    e.Part("R", "1k", {"in", "out"});
    e.Part("C", "1u", {"out", "0"});
    setup::CConfiguration& s = e.Setup("Transient");
    s.tran.SetValues("10u", "5m", "", "", 0);
    s.tran.SetEnabled(true);
    e.drawing->Setup().SetEditControlsText("User", ".meas tran vfinal FIND v(out) AT=5m\r\n");
    e.Save(folder + "/rc/rc.DWG");
}

void BuildAmplifier(CDravApp& app, const std::string& folder)
{
    Example e(app);
    e.Part("V", "12", {"vcc", "0"});
    const int vin = e.Part("V", "0", {"in", "0"});
    e.doc->partAt(vin)->SetProperty(2, "1"); // AC magnitude
    e.Part("C", "10u", {"in", "b"});
    e.Part("R", "470k", {"vcc", "b"});
    e.Part("R", "2k", {"vcc", "c"});
    const int q = e.Part("Q", "", {"c", "b", "0"});
    browser::Part& p = *e.doc->partAt(q);
    const int m = e.doc->models.FindOrAddModel("QN");
    e.doc->models.at(m)->letter = p.letter;
    p.ParseModelText("NPN BF=150 IS=1e-15 VAF=80", p.GetModelTable(), *e.doc->models.at(m), nullptr);
    p.modelIndex = m;
    ++e.doc->models.at(m)->useCount;
    p.SetModelName("QN");
    p.UpdateModelKind();
    e.Part("C", "10u", {"c", "out"});
    e.Part("R", "100k", {"out", "0"});
    setup::CConfiguration& s = e.Setup("Frequency");
    s.ac.SetValues("10", "10meg", 0, "10");
    s.ac.SetEnabled(true);
    e.Save(folder + "/amp/amp.DWG");
}

void BuildHierarchy(CDravApp& app, const std::string& folder)
{
    const std::string childPath = folder + "/hier/divide.DWG";
    Example child(app);
    child.Part("R", "1k", {"IN", "OUT"});
    child.Part("R", "1k", {"OUT", "0"});
    child.Save(childPath);
    child.drawing->Work().name = "DIVIDE";
    child.drawing->Work().visible = {"IN", "OUT"};
    child.drawing->Work().portCount = 2;
    if (!child.drawing->MakeDefaultSubdrawingSymbol({"IN", "OUT"}))
        throw std::runtime_error("the subdrawing was not made");
    Example top(app);
    top.drawing->SetPathName(folder + "/hier/top.DWG", false);
    top.Part("V", "2", {"in", "0"});
    if (!top.builder->PlaceSubdrawing(childPath, "DIVIDE", {"in", "mid"}))
        throw std::runtime_error("the subdrawing was not placed");
    top.Part("R", "1meg", {"mid", "0"});
    top.Setup("Operating point").op.SetEnabled(true);
    top.Save(folder + "/hier/top.DWG");
    app.Shell().CloseOpenedDrawings();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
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
