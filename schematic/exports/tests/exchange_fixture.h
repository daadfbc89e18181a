// A drawing for the export tests: parts of a two-pin symbol placed and
// joined as the editor's tools do, a browser object that answers part
// names, keys and part texts from tables and writes a text as its stream,
// and a set-up object that writes a text as its stream.
#pragma once

#include "platform/automation.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "symbols/shape_pin.h"
#include "symbols/symbol.h"
#include "symbols/versioned_archive.h"
#include "testsupport/temporary_hive.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace schematic::test {

// The browser members the exports use, by dispatch id.
class ExportBrowser : public platform::Dispatch {
public:
    // Calls are told apart by these numbers alone. A call with an id that is not handled here gets
    // an empty variant and no error, so the ids must stay the same as those the exports use.
    static constexpr platform::DispId kSerializeBrowser = 39;
    static constexpr platform::DispId kGetPartKey = 62;
    static constexpr platform::DispId kGetRefDes = 101;
    static constexpr platform::DispId kGetPartNumValStr = 120;

    const platform::DispatchTable& dispatchTable() const override
    {
        // The table stays empty because invoke is overridden and answers by id itself; it is
        // static because a reference to it is returned.
        static const platform::DispatchTable table;
        return table;
    }
    using Dispatch::invoke;
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        // Handled before the part id is read, because its argument is an archive. An argument that
        // is no archive gives false, and nothing is written.
        if (id == kSerializeBrowser) {
            auto* ar = args.at(0).toRef<symbols::CVersionedArchive>();
            return ar ? Serialize(*ar) : platform::Variant::fromBool(false);
        }
        const bool byPart = !args.empty() && args[0].type() == platform::VarType::Int32;
        // Without a 32-bit integer as first argument the id is -1, which is looked up like any
        // other part.
        const std::int32_t partId = byPart ? args[0].toInt() : -1;
        switch (id) {
        // Looks before indexing, so that an absent part answers 'R' instead of gaining a zero key.
        case kGetPartKey: return platform::Variant::fromInt(keys.count(partId) ? keys[partId] : 'R');
        // Indexing gives an empty name for an unknown part, and adds that empty entry to the
        // table.
        case kGetRefDes: return platform::Variant::fromString(refDes[partId]);
        case kGetPartNumValStr: return platform::Variant::fromString(partTexts[partId]);
        default: return {};
        }
    }

    std::map<std::int32_t, std::int32_t> keys; // SPICE letters; 'R' when absent
    std::map<std::int32_t, std::string> refDes;
    std::map<std::int32_t, std::string> partTexts;
    std::string streamText = "browser parts";
    bool answer = true; // what SerializeBrowser returns
    bool fail = false;  // SerializeBrowser throws
    std::int32_t formatVersionSeen = 0;

private:
    platform::Variant Serialize(symbols::CVersionedArchive& ar)
    {
        // Noted before the possible throw, so the version can be checked after a failure too.
        formatVersionSeen = ar.version;
        if (fail)
            throw platform::DispatchError(platform::DispatchStatus::Exception, "browser failed");
        // The text is written even when the answer is false, which imitates a browser that reports
        // failure after producing output.
        ar << streamText;
        return platform::Variant::fromBool(answer);
    }
};

class ExportSetup : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }
    using Dispatch::invoke;
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        // The id is tested first, so other calls may come without arguments; at(0) would throw on
        // them. Calls other than 4, or without an archive, change nothing.
        auto* ar = id == 4 ? args.at(0).toRef<symbols::CVersionedArchive>() : nullptr;
        if (ar) {
            ++serialized;
            formatVersionSeen = ar->version;
            *ar << streamText;
        }
        return {};
    }
    std::string streamText = "set-up statements";
    int serialized = 0;
    std::int32_t formatVersionSeen = 0;
};

// A box symbol with pins 1000 units apart along x.
inline std::unique_ptr<symbols::CDravSymbol> MakeSymbolWithPins(int pins)
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    for (int i = 0; i < pins; ++i)
        s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{1000 * i, 0}));
    // The box spans the pins, so three pins give a width of 2000; a single pin still gets 1000 so
    // that the box is not flat.
    s->m_bounds = {0, 200, 1000 * (pins > 1 ? pins - 1 : 1), -200};
    s->m_loaded = true;
    return s;
}

struct ExportDrawing {
    ExportDrawing()
        : browser(std::make_shared<ExportBrowser>()), setup(std::make_shared<ExportSetup>()),
          drawing(std::make_unique<CDravDrawing>(app, browser, setup, true))
    {
        // Creates the new document first, since the helpers below take its first page and that
        // page's current layer.
        drawing->OnNewDocument();
        two = drawing->AddLibrarySymbol("lib\\R", MakeSymbolWithPins(2));
        three = drawing->AddLibrarySymbol("lib\\Q", MakeSymbolWithPins(3));
        one = drawing->AddLibrarySymbol("lib\\GND", MakeSymbolWithPins(1));
        app.Preferences().rubberbanding = 0;
    }
    // Drops the drawing while the app, browser and set-up object it was built with still exist.
    ~ExportDrawing() { drawing.reset(); }

    CDravPage& Page() const { return *drawing->Pages().front(); }
    CDravLayer& Layer() const { return *Page().CurrentLayer(); }

    // A part of the symbol at (x, y), joined with what its pins touch,
    // named refDes with the part text given.
    CDravPart* PlacePart(std::int32_t partId, const std::string& refDes, std::int32_t x, std::int32_t y,
                         CDravSymbol* symbol = nullptr, const std::string& partText = "")
    {
        symbol = symbol ? symbol : two;
        auto part = std::make_unique<CDravPart>();
        // The page takes ownership below, so the raw pointer is kept for the remaining steps and
        // for the caller, who must not delete it.
        CDravPart* raw = part.get();
        raw->ConstructOnLayer(&Layer(), symbol, partId);
        raw->m_x = x;
        raw->m_y = y;
        // The rectangle depends on the position, so it is computed after x and y are set and
        // before the page receives the part.
        raw->m_rect = raw->CalcBoundingRect();
        Page().AddItemWithUndo(std::move(part), 0);
        drawing->AddSymbolUse(symbol, 1);
        // Comes after the part is on the page, so that its pins can be joined with the items
        // already there.
        Page().UpdateItemPinConnections(raw);
        // Name and text live in the browser under the part id, not in the part. Reusing an id
        // therefore renames the earlier part as well.
        browser->refDes[partId] = refDes;
        // An empty text means the default, "R1 1k" for R1; a test that needs a truly empty text
        // must set the table itself.
        browser->partTexts[partId] = partText.empty() ? refDes + " 1k" : partText;
        return raw;
    }
    CDravGround* PlaceGround(std::int32_t x, std::int32_t y)
    {
        auto g = std::make_unique<CDravGround>();
        CDravGround* raw = g.get();
        raw->ConstructOnLayer(&Layer(), one);
        raw->m_x = x;
        raw->m_y = y;
        raw->m_rect = raw->CalcBoundingRect();
        Page().AddItemWithUndo(std::move(g), 0);
        drawing->AddSymbolUse(one, 1);
        Page().ConnectSinglePinItem(raw);
        return raw;
    }
    CDravWire* DrawWire(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
    {
        // The wire takes a start and an extent, not two end points: from (1000, 0) to (3000, 0) it
        // gets 2000 and 0.
        auto w = std::make_unique<CDravWire>(&Layer(), x1, y1, x2 - x1, y2 - y1);
        CDravWire* raw = w.get();
        Page().AddItemWithUndo(std::move(w), 0);
        // Gives null when finishing the wire reports failure, so callers must not rely on the
        // pointer unchecked.
        return Page().FinishWire(raw, false) ? raw : nullptr;
    }

    // The order of the members matters. The hive and the message recorder exist before the app and
    // outlive it, and the app, browser and set-up object must come before the drawing, whose
    // initializer uses all three.
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::shared_ptr<ExportBrowser> browser;
    std::shared_ptr<ExportSetup> setup;
    std::unique_ptr<CDravDrawing> drawing;
    // Not owned: the symbols were handed over to the drawing, and these pointers are of use only
    // while it lives.
    CDravSymbol* two = nullptr;
    CDravSymbol* three = nullptr;
    CDravSymbol* one = nullptr;
};

} // namespace schematic::test
