/*
 * Stands in for the browser and set-up objects that a drawing talks to, and builds small drawings
 * for tests to edit. DrawingFixture hands both fakes to a CDravDrawing; calls made on them arrive
 * at invoke(), which logs them and answers by id, largely from members a test can change. The
 * Place helpers share one order: construct on the layer, set the position, compute the box, hand
 * the item to the page, count the symbol use, then connect. StoreObject turns a page or other
 * object into bytes that tests can compare.
 */
#include "test_support.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace schematic::test {

namespace {
// Each test program keeps the editor's profile in a user hive of its own:
// the programs run side by side and write the same settings.
std::string& UserHiveFile()
{
    static std::string path = testing::TempDir() + "schematic_user_" + std::to_string(::getpid()) + ".reg";
    return path;
}
const bool g_ownUserHive = [] {
    platform::setHiveFile(platform::RegHive::CurrentUser, UserHiveFile());
    // The path string was built by the call above, before this handler is registered, so at exit
    // the file is removed while the string still exists.
    std::atexit([] { std::remove(UserHiveFile().c_str()); });
    return true;
}();
} // namespace

using platform::Variant;

platform::Variant FakeBrowser::invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args)
{
    // Arguments become text before the switch runs, so the log shows what the caller passed: an id
    // sent by reference as -1 is logged as "&-1" even when case 42 then overwrites it.
    Call call{id, {}, {}};
    for (const Variant& a : args) {
        switch (a.type()) {
        case platform::VarType::Int32: call.text.push_back(std::to_string(a.toInt())); break;
        case platform::VarType::Bool: call.text.push_back(a.toBool() ? "TRUE" : "FALSE"); break;
        case platform::VarType::String: call.text.push_back(a.toString()); break;
        case platform::VarType::Int32Ref: call.text.push_back("&" + std::to_string(*a.intRef())); break;
        default: call.text.push_back("ref"); break;
        }
    }
    // An argument that was not passed reads as -1 instead of running past the end.
    auto intArg = [&](std::size_t i) { return i < args.size() ? args[i].toInt() : -1; };
    Variant answer;
    switch (id) {
    // count() keeps the lookup from adding an entry; an unlisted id gets the two-pin symbol that
    // DrawingFixture registers.
    case 9: answer = Variant::fromString(symbols.count(intArg(0)) ? symbols[intArg(0)] : "lib\\R"); break;
    // With a bare [] lookup an unlisted id is added to the map with an empty text, and that text
    // is the answer.
    case 12: answer = Variant::fromString(comments[intArg(0)]); break;
    case 13: answer = Variant::fromString(labels[intArg(0)]); break;
    case 15:
        if (auto* names = args[1].toRef<std::vector<std::string>>())
            call.names = *names;
        answer = Variant::fromBool(true);
        break;
    case 29: answer = Variant::fromBool(true); break;
    case 42: {
        auto* ar = args[0].toRef<symbols::CVersionedArchive>();
        std::int32_t* partId = args[1].intRef();
        if (ar->isStoring()) {
            *ar << *partId;
        } else {
            // The stored id must be read to keep the stream in step, but it is dropped: each load
            // hands out the next number, so two pasted parts get 1000 and then 1001.
            std::int32_t old = 0;
            *ar >> old;
            *partId = nextPastedId++;
        }
        break;
    }
    case 19: answer = Variant::fromString(netlist); break;
    case 58: answer = Variant::fromString(projectName); break;
    case 39: {
        auto* ar = args[0].toRef<symbols::CVersionedArchive>();
        // Without an archive the answer stays empty, but the call is still logged below.
        if (!ar)
            break;
        if (ar->isStoring()) {
            *ar << streamText;
        } else {
            streamRead = ar->readString();
        }
        answer = Variant::fromBool(true);
        break;
    }
    case 65: answer = Variant::fromInt(nextSubassemblyId++); break;
    case 128: answer = Variant::fromInt(invalid.count(intArg(0)) ? invalid[intArg(0)] : 0); break;
    case 43: answer = Variant::fromBool(false); break;
    case 61: answer = Variant::fromBool(attachAnswer); break;
    case 62: answer = Variant::fromInt(keys.count(intArg(0)) ? keys[intArg(0)] : 'R'); break;
    case 101: answer = Variant::fromString(refDes[intArg(0)]); break;
    case 111:
    case 113: answer = Variant::fromInt(0); break;
    case 122: answer = Variant::fromInt(-1); break;
    default: break;
    }
    // Logged last, so a call that throws on the way here leaves no entry.
    calls.push_back(std::move(call));
    return answer;
}

platform::Variant FakeSetup::invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args)
{
    // Logged before anything can throw, so a load refused through failLoad still counts as a call.
    calls.push_back(id);
    switch (id) {
    case 2:
        // Reading and writing the name share one id; only a put changes it, and both return the
        // name now in force.
        if (kind == platform::CallKind::PropertyPut)
            configuration = args[0].toString();
        return Variant::fromString(configuration);
    case 3: return Variant::fromString(sections[args[0].toString()]);
    case 4: {
        auto* ar = args[0].toRef<symbols::CVersionedArchive>();
        if (!ar)
            return {};
        if (ar->isStoring()) {
            *ar << streamText;
        } else {
            // Thrown before the read, so streamRead keeps what an earlier load left there.
            if (failLoad)
                throw platform::DispatchError(platform::DispatchStatus::Exception, "bad set-up data");
            streamRead = ar->readString();
        }
        return {};
    }
    case 6: return Variant::fromString(configuration + "\n");
    case 7: sections[args[0].toString()] = args[1].toString(); return {};
    case 12: drawing = args[0].toObject(); return {};
    default: return {};
    }
}

int FakeBrowser::Count(platform::DispId id) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.id == id; }));
}

// Searches back from the newest call. The pointer refers into calls, so the next recorded call may
// invalidate it; null means that no call with this id was logged.
const FakeBrowser::Call* FakeBrowser::Last(platform::DispId id) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

std::unique_ptr<symbols::CDravSymbol> MakeTwoPinSymbol()
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{1000, 0}));
    // The box spans both pins in x and reaches 200 units to either side of them in y.
    s->m_bounds = {0, 200, 1000, -200};
    s->m_loaded = true;
    return s;
}

std::unique_ptr<symbols::CDravSymbol> MakeOnePinSymbol()
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    // The pin sits in the middle of one edge, with the body extending 300 units in negative y.
    s->m_bounds = {-200, 0, 200, -300};
    s->m_loaded = true;
    return s;
}

namespace {
class PageView : public CDravView {
public:
    CDravPage* page = nullptr;
    CDravPage* GetPage() const override { return page; }
};
} // namespace

// The default constructor passes ownApp before it is built. That works because only a reference is
// bound here, and ownApp is declared ahead of the drawing that uses it. The fakes must likewise
// stay declared before the drawing.
DrawingFixture::DrawingFixture(CDravApp& context)
    : app(context), browser(std::make_shared<FakeBrowser>()), setup(std::make_shared<FakeSetup>()),
      drawing(std::make_unique<CDravDrawing>(app, browser, setup, true))
{
    drawing->OnNewDocument();
    two = drawing->AddLibrarySymbol("lib\\R", MakeTwoPinSymbol());
    ground = drawing->AddLibrarySymbol("lib\\GND", MakeOnePinSymbol());
    cont = drawing->AddLibrarySymbol("lib\\Z", MakeOnePinSymbol());
    // The preference belongs to the program context, so with a shared context this turns it off
    // for the other drawings too.
    app.Preferences().rubberbanding = 0;
}

DrawingFixture::~DrawingFixture()
{
    // Members die in reverse order of declaration, so without this the drawing would outlive view
    // and messages.
    drawing.reset();
}

CDravPart* DrawingFixture::PlacePart(std::int32_t x, std::int32_t y, int orientation, std::int32_t partId)
{
    auto part = std::make_unique<CDravPart>();
    CDravPart* raw = part.get();
    raw->ConstructOnLayer(&Layer(), two, partId);
    raw->m_x = x;
    raw->m_y = y;
    raw->m_orientation = orientation;
    // Computed after position and orientation are set, so that the box describes the part where it
    // stands.
    raw->m_rect = raw->CalcBoundingRect();
    // Ownership passes to the page here; raw stays usable for the steps below and is what the test
    // gets back.
    Page().AddItemWithUndo(std::move(part), 0);
    drawing->AddSymbolUse(two, 1);
    Page().UpdateItemPinConnections(raw);
    return raw;
}

CDravGround* DrawingFixture::PlaceGround(std::int32_t x, std::int32_t y)
{
    auto g = std::make_unique<CDravGround>();
    CDravGround* raw = g.get();
    raw->ConstructOnLayer(&Layer(), ground);
    raw->m_x = x;
    raw->m_y = y;
    raw->m_rect = raw->CalcBoundingRect();
    Page().AddItemWithUndo(std::move(g), 0);
    drawing->AddSymbolUse(ground, 1);
    Page().ConnectSinglePinItem(raw);
    return raw;
}

CDravContinue* DrawingFixture::PlaceContinuation(std::int32_t x, std::int32_t y, std::int32_t node)
{
    auto c = std::make_unique<CDravContinue>();
    CDravContinue* raw = c.get();
    // The qualified name selects the base class version, even if CDravContinue has one of its own.
    raw->CDravDrwgItem::ConstructOnLayer(&Layer(), cont, -1);
    raw->m_x = x;
    raw->m_y = y;
    raw->m_rect = raw->CalcBoundingRect();
    Page().AddItemWithUndo(std::move(c), 0);
    drawing->AddSymbolUse(cont, 1);
    // A negative node leaves the pin without a preset one. Otherwise the node is made sure of
    // first, then given to the pin, before the connecting steps look at it.
    if (node >= 0) {
        drawing->EnsureNode(node);
        raw->SetPinNode(&Page(), 0, node, true);
    }
    Page().ConnectPinAtPoint(raw, 0);
    Page().ConnectItems(raw);
    return raw;
}

CDravWire* DrawingFixture::DrawWire(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    // The wire takes a start and an extent, not two end points: (100, 200) to (1100, 200) is
    // passed as 100, 200, 1000, 0.
    auto w = std::make_unique<CDravWire>(&Layer(), x1, y1, x2 - x1, y2 - y1);
    CDravWire* raw = w.get();
    Page().AddItemWithUndo(std::move(w), 0);
    if (!Page().FinishWire(raw, false))
        return nullptr;
    return raw;
}

void DrawingFixture::Select(std::initializer_list<CDravDrwgItem*> items)
{
    // Clearing comes first, so the listed items replace the earlier selection instead of adding to
    // it. The pointers must not be null.
    Page().SelectItems(false, nullptr, 0);
    for (CDravDrwgItem* i : items)
        i->SetSelect(true);
}

void DrawingFixture::Move(std::int32_t dx, std::int32_t dy)
{
    PageView v;
    // Must be set before the move, since GetPage() answers null until then. The view lives for
    // this one call.
    v.page = &Page();
    Page().MoveSelectedItems(nullptr, 1.0, dx, dy, -100000000, 100000000, 100000000, -100000000, true, &v);
}

std::vector<std::uint8_t> DrawingFixture::PageBytes(std::int32_t version) const
{
    return StoreObject(*drawing, &Page(), version);
}

std::vector<std::uint8_t> StoreObject(CDravDrawing& drawing, const platform::Object* object, std::int32_t version,
                                      bool transfer)
{
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = version;
        ar.transfer = transfer ? 1 : 0;
        ActiveDrawingScope scope(&drawing);
        // Mapping the drawing before the object gives it the first place in the archive's table,
        // so references to it need not write it out again. LoadObject maps it at the same point;
        // the two must agree or the references no longer match.
        ar.mapObject(&drawing);
        ar.writeObject(object);
        // Closed before the bytes are taken, so that nothing is left in the archive's buffer.
        ar.close();
    }
    return ms.data();
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        // Two digits and the terminator fit in buf; the bytes 10 and 255 give "0AFF".
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// Members form a chain: the root owns member 0 through m_child, and each member owns the next
// through m_next. m_back points the other way without owning: to the root from member 0, to the
// previous member from the others.
std::unique_ptr<CBusData> MakeBusDefinition()
{
    auto root = std::make_unique<CBusData>();
    root->m_name = "D";
    CBusData* tail = nullptr;
    for (std::int32_t id = 0; id < 4; ++id) {
        auto m = std::make_unique<CBusData>();
        m->m_memberId = id;
        CBusData* raw = m.get();
        if (tail) {
            m->m_back = tail;
            tail->m_next = std::move(m);
        } else {
            m->m_back = root.get();
            root->m_child = std::move(m);
        }
        tail = raw;
    }
    return root;
}

} // namespace schematic::test
