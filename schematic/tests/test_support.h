// Shared fixtures of the drawing-model tests: a browser object that records
// the calls it gets and answers from tables, a drawing with a few symbols,
// and helpers that edit a page the way the editor's tools do.
#pragma once

#include "platform/automation.h"
#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "symbols/versioned_archive.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace schematic::test {

// The browser object: every call is recorded; answers come from the maps.
class FakeBrowser : public platform::Dispatch {
public:
    struct Call {
        platform::DispId id;
        std::vector<std::string> text;  // the arguments as text
        std::vector<std::string> names; // MAkeDravmont's node names
    };
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override;

    int Count(platform::DispId id) const;
    const Call* Last(platform::DispId id) const;

    std::vector<Call> calls;
    std::map<std::int32_t, std::string> labels;   // GetLabel
    std::map<std::int32_t, std::string> comments; // GetLabelComment
    std::map<std::int32_t, std::string> symbols;  // GetPartSymbol
    std::map<std::int32_t, std::int32_t> keys;    // GetPartKey
    std::map<std::int32_t, std::string> refDes;   // GetRefDes
    bool attachAnswer = true;                     // OkToAtachTestpoint
    std::int32_t nextPastedId = 1000;
    std::string netlist;                          // GetDravmont
    std::string projectName;                      // GetProjectName
    std::string streamText = "browser data";      // the "Browser" stream
    std::string streamRead;                       // what the last load read
    std::map<std::int32_t, std::int32_t> invalid; // ValidatePart codes
    std::int32_t nextSubassemblyId = 500;         // GetNewPartIdX
};

// The set-up object: its stream holds one text; the configuration name and
// the section texts answer from members.
class FakeSetup : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args) override;

    std::string configuration = "Setup1";
    std::map<std::string, std::string> sections;
    std::string streamText = "set-up data";
    std::string streamRead;
    bool failLoad = false;
    std::shared_ptr<platform::Dispatch> drawing;
    std::vector<platform::DispId> calls;
};

// A two-pin symbol with pins at (0, 0) and (1000, 0).
std::unique_ptr<symbols::CDravSymbol> MakeTwoPinSymbol();
// A one-pin symbol with its pin at (0, 0).
std::unique_ptr<symbols::CDravSymbol> MakeOnePinSymbol();

// A new drawing (one configuration, page and layer) in a program context of
// its own (or in the one given, shared with other drawings), with a fake
// browser and three library symbols: "lib\R" (two pins), "lib\GND" and
// "lib\Z" (one pin). Rubberbanding starts off.
struct DrawingFixture {
    DrawingFixture() : DrawingFixture(ownApp) {}
    explicit DrawingFixture(CDravApp& context);
    ~DrawingFixture();

    CDravPage& Page() const { return *drawing->Pages().front(); }
    CDravLayer& Layer() const { return *Page().CurrentLayer(); }

    // Placing items as the editor's tools do: added with undo, then joined
    // with what they touch.
    CDravPart* PlacePart(std::int32_t x, std::int32_t y, int orientation = 0, std::int32_t partId = -1);
    CDravGround* PlaceGround(std::int32_t x, std::int32_t y);
    CDravContinue* PlaceContinuation(std::int32_t x, std::int32_t y, std::int32_t node);
    CDravWire* DrawWire(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void Select(std::initializer_list<CDravDrwgItem*> items);
    void Move(std::int32_t dx, std::int32_t dy);

    // The page in the file format (version 18).
    std::vector<std::uint8_t> PageBytes(std::int32_t version = kCurrentFileVersion) const;

    CDravApp ownApp;
    CDravApp& app;
    std::shared_ptr<FakeBrowser> browser;
    std::shared_ptr<FakeSetup> setup;
    std::unique_ptr<CDravDrawing> drawing;
    CDravSymbol* two = nullptr;
    CDravSymbol* ground = nullptr;
    CDravSymbol* cont = nullptr;
    CDravView view;
    platform::ScopedRecordingMessages messages;
};

// Writes an object the way the drawing file does (drawing mapped first).
std::vector<std::uint8_t> StoreObject(CDravDrawing& drawing, const platform::Object* object, std::int32_t version,
                                      bool transfer = false);
// Reads it back; the archive's leftovers go with the archive.
template <class T>
std::unique_ptr<T> LoadObject(CDravDrawing& drawing, const std::vector<std::uint8_t>& bytes, std::int32_t version,
                              bool transfer = false, std::vector<std::unique_ptr<platform::Object>>* unowned = nullptr)
{
    platform::MemoryStream ms(bytes);
    symbols::CVersionedArchive ar(ms, platform::Archive::Load);
    ar.version = version;
    ar.transfer = transfer ? 1 : 0;
    ActiveDrawingScope scope(&drawing);
    ar.mapObject(&drawing);
    auto object = ar.readOwnedObject<T>();
    // Objects a layer would own in a whole drawing (a part's test points)
    // go with the archive unless the caller keeps them.
    if (unowned)
        *unowned = ar.releaseUnownedObjects();
    return object;
}

std::string Hex(const std::vector<std::uint8_t>& bytes);

// The bus dialog answering what a test sets in `result`; installed in app
// while it lives.
struct ScriptedBusDialog : DialogServices {
    explicit ScriptedBusDialog(CDravApp& owner) : app(owner) { app.SetDialogServices(this); }
    ~ScriptedBusDialog() override { app.SetDialogServices(nullptr); }
    CDravApp& app;
    BusDialogResult result;
    BusDialogResult BusProperties(CDravBus&, bool, CDravBreakout*) override { return result; }
};

// A bus definition "D" of four unbound members (ids 0 to 3).
std::unique_ptr<CBusData> MakeBusDefinition();

} // namespace schematic::test
