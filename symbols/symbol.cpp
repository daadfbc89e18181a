/*
 * Holds a symbol as two owned lists, shapes and pins, and loads, stores, draws, copies, compares,
 * turns and exports them. LoadFromLibrary and SaveToLibrary open a stream and pass it to
 * serialize, which works on the symbol itself outside edit mode and through a separate symbol in
 * edit mode. SerializeOwn fixes the order of the stored data for both directions. A pin's index
 * ties it to its node data when drawing and to its port name in the EDIF output, so the order of
 * the pins matters. The drawing loops count on lists without null entries.
 */
#include "symbols/symbol.h"

#include "platform/compound_file.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "symbols/box_symbol.h"
#include "symbols/edif_output.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/shape_text.h"
#include "symbols/versioned_archive.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CDravSymbol, platform::Object, 0)

namespace {

constexpr const char* kErrorCaption = "Dravmont Error";

void ShowError(const std::string& text)
{
    platform::messages().show(text, kErrorCaption, platform::mb::Ok);
}

} // namespace

CDravSymbol::CDravSymbol() = default;

// Copies deeply through Duplicate and leaves out null entries, so later pins may move to lower
// indices. The copy starts outside edit mode and counts as loaded.
CDravSymbol::CDravSymbol(const CDravSymbol& other)
    : platform::Object(other), m_editMode(false), m_endPoint(other.m_endPoint), m_loaded(true),
      m_flagWord(other.m_flagWord), m_bounds(other.m_bounds)
{
    m_shapes.reserve(other.m_shapes.size());
    for (const auto& shape : other.m_shapes) {
        if (!shape)
            continue;
        if (auto copy = shape->Duplicate())
            m_shapes.push_back(std::move(copy));
    }
    m_pins.reserve(other.m_pins.size());
    for (const auto& pin : other.m_pins) {
        if (!pin)
            continue;
        std::unique_ptr<CDravShape> copy = pin->Duplicate();
        if (auto* asPin = platform::objectCast<CShapePin>(copy.get())) {
            // asPin and copy name the same object, so copy lets go before m_pins takes over.
            // Thanks to the reserve above, this step needs no new memory.
            copy.release();
            m_pins.emplace_back(asPin);
        }
    }
}

CDravSymbol::~CDravSymbol() = default;

// Bounds, end point, flag word, shapes and pins must be read in the order they are written;
// transfer archives leave out the flag word in both directions.
void CDravSymbol::SerializeOwn(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << m_bounds << m_endPoint;
        if (!isTransferArchive(ar))
            ar << m_flagWord;
        platform::writeObjectArray(ar, m_shapes);
        platform::writeObjectArray(ar, m_pins);
        return;
    }
    // Read into locals so that a failed read or check leaves m_bounds and m_endPoint as they were.
    Rect32 bounds;
    Point32 end;
    ar >> bounds >> end;
    CheckStoredCoordinates({bounds.left, bounds.top, bounds.right, bounds.bottom, end.x, end.y});
    m_bounds = bounds;
    m_endPoint = end;
    if (!isTransferArchive(ar)) {
        std::int32_t skipped = 0;
        ar >> skipped; // the flag word is not kept
    }
    // Null entries have nothing to draw: they are dropped, also when the
    // reading stops part way.
    try {
        platform::readObjectArray(ar, m_shapes);
        std::erase(m_shapes, nullptr);
        platform::readObjectArray(ar, m_pins);
        std::erase(m_pins, nullptr);
    } catch (...) {
        std::erase(m_shapes, nullptr);
        std::erase(m_pins, nullptr);
        throw;
    }
}

// Archive and file errors end here as a message and do not reach the caller; other exceptions pass
// through.
void CDravSymbol::serialize(platform::Archive& ar)
{
    try {
        if (!m_editMode) {
            SerializeOwn(ar);
            return;
        }
        if (ar.isStoring()) {
            std::unique_ptr<CDravSymbol> copy = MakeStoredCopy();
            if (copy)
                copy->SerializeOwn(ar);
            return;
        }
        // In edit mode the data goes to a temporary symbol first. What was read before an error is
        // handed over too, and the rethrow then leads to the message below.
        CDravSymbol loaded;
        try {
            loaded.SerializeOwn(ar);
        } catch (...) {
            TakeLoadedSymbol(loaded);
            throw;
        }
        TakeLoadedSymbol(loaded);
    } catch (const platform::ArchiveError&) {
        ShowError("Unable to read symbol.");
    } catch (const platform::FileError&) {
        ShowError("Unable to read symbol.");
    }
}

std::unique_ptr<CDravSymbol> CDravSymbol::MakeStoredCopy()
{
    return std::make_unique<CDravSymbol>(*this);
}

void CDravSymbol::TakeLoadedSymbol(const CDravSymbol&) {}

void CDravSymbol::TakeBuiltSymbol(CDravSymbol& built)
{
    if (m_editMode) {
        TakeLoadedSymbol(built);
        return;
    }
    m_bounds = built.m_bounds;
    m_endPoint = built.m_endPoint;
    m_shapes = std::move(built.m_shapes);
    m_pins = std::move(built.m_pins);
}

void CDravSymbol::InvalidateAll(CShapeView& view, DeviceContext* dc)
{
    for (const auto& shape : m_shapes)
        shape->Invalidate(view, dc);
    for (const auto& pin : m_pins)
        pin->Invalidate(view, dc);
}

bool CDravSymbol::LoadFromLibrary(const std::string& path, const std::string& name, bool report)
{
    using namespace platform;
    // Cleared first so that each early return leaves the symbol marked as not loaded.
    m_loaded = false;
    CQeOleStorage storage;
    // An existing library only: loading a symbol never creates or converts a file.
    if (!storage.OpenExisting(path, STGM_READ | STGM_SHARE_DENY_WRITE)) {
        if (report)
            ShowError("Unable to open library file:\r\n" + path);
        return false;
    }
    // A stream of that name wins over a generic box, which is built only for a missing name that
    // OffersGenericBox accepts. The box is not read from a stream, so serialize is skipped.
    if (!name.empty() && !storage.StreamExists(name) && OffersGenericBox(storage, name)) {
        std::unique_ptr<CDravSymbol> box = MakeGenericBoxSymbol(GenericBoxPinCount(name));
        if (!box)
            return false;
        TakeBuiltSymbol(*box);
        m_loaded = true;
        return true;
    }
    std::unique_ptr<ByteStream> stream;
    // An empty name is tried without a lookup. A missing stream and a FileError both end as a null
    // stream and share one message.
    if (name.empty() || storage.StreamExists(name)) {
        try {
            stream = storage.OpenStream("", name, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr);
        } catch (const FileError&) {
            stream.reset();
        }
    }
    if (!stream) {
        if (report)
            ShowError("Unable to open symbol: " + name);
        return false;
    }
    {
        // The block ends the archive's life before the stream it works on is released.
        CVersionedArchive ar(*stream, Archive::Load | Archive::NoFlushOnDelete, 4096);
        ar.setName(name);
        ar.version = -1;
        ar.transfer = 0;
        serialize(ar);
        ar.abort();
    }
    stream.reset();
    m_loaded = true;
    return true;
}

void CDravSymbol::DrawShapes(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                             bool selectedOnly)
{
    for (const auto& shape : m_shapes) {
        if (m_editMode && selectedOnly && !shape->m_selected)
            continue;
        // A pin among the shapes shows as the symbol's own pins do.
        if (auto* pin = platform::objectCast<CShapePin>(shape.get()))
            pin->DrawPin(dc, scale, x0, y0, orientation, 0, nullptr, m_editMode);
        else
            shape->Draw(dc, scale, x0, y0, orientation, false);
    }
    // A second pass puts the handles on top of all shapes; prints and metafiles get none.
    if (m_editMode && !dc.isPrinting() && !dc.isMetafile())
        for (const auto& shape : m_shapes)
            shape->DrawHandles(dc, scale, x0, y0);
}

// The first connectionCount pins are drawn with node data, the rest only in edit mode and with
// their numbers. With four pins and a count of 2, a symbol outside edit mode shows at most pins 0
// and 1.
void CDravSymbol::DrawPins(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                           int connectionCount, const std::int32_t* nodes, const std::int32_t* connected,
                           CSymbolNodeTable* drawing, bool selectedOnly)
{
    const bool blackBrush = dc.isPrinting() && !SettingsOf(dc).colorPrinting;
    platform::Brush previous;
    if (blackBrush)
        previous = dc.selectBrush(platform::Brush::solid(platform::rgb(0, 0, 0)));
    for (std::size_t i = 0; i < m_pins.size(); ++i) {
        CShapePin& pin = *m_pins[i];
        const bool connectionData = connectionCount > 0 && i < static_cast<std::size_t>(connectionCount);
        if (!connectionData) {
            if (!m_editMode)
                continue;
            if (selectedOnly && !pin.m_selected)
                continue;
            // The number shown starts at 1, unlike the index: pin 0 is passed "1".
            const std::string number = std::to_string(i + 1);
            if (pin.m_selected)
                pin.DrawHandles(dc, scale, x0, y0);
            if (auto* edit = platform::objectCast<CEditPin>(&pin))
                edit->DrawWithName(dc, scale, x0, y0, orientation, 0, &number, m_editMode);
            else
                pin.DrawPin(dc, scale, x0, y0, orientation, 0, &number, m_editMode);
            continue;
        }
        if (!drawing || !nodes)
            continue;
        const int n = nodes[i];
        bool printedAlready = false;
        // When printing, a node already marked is drawn without its name, so that several pins on
        // one node do not repeat it.
        if (dc.isPrinting() && n >= 0)
            printedAlready = drawing->TestAndMarkPrinted(n);
        // State 0 is a negative node, 2 a pin whose connected entry is 1, and 1 the rest. The node
        // is tested first, so a negative one stays 0 whatever connected says.
        int state = 1;
        if (n < 0)
            state = 0;
        else if (connected && connected[i] == 1)
            state = 2;
        // Node 0, a node already printed and a labelled node get no name. Negative nodes share one
        // lookup: -5 is asked for as -1.
        if (n == 0 || printedAlready || (n > 0 && drawing->IsLabelled(n))) {
            pin.DrawPin(dc, scale, x0, y0, orientation, state, nullptr, m_editMode);
        } else {
            const std::string name = drawing->GetNodeName(n < 0 ? -1 : n);
            pin.DrawPin(dc, scale, x0, y0, orientation, state, &name, m_editMode);
        }
    }
    if (blackBrush)
        dc.selectBrush(previous);
}

int CDravSymbol::PinAtPoint(std::int32_t x, std::int32_t y) const
{
    for (std::size_t i = 0; i < m_pins.size(); ++i)
        if (m_pins[i]->HitTest(x, y, 1.0))
            return static_cast<int>(i);
    return -1;
}

// To go on after a hit, pass its index plus 1. A negative start counts as 0, and one past the end
// gives -1.
int CDravSymbol::FindPinInRect(const Rect32& rect, int start) const
{
    for (std::size_t i = start < 0 ? 0 : static_cast<std::size_t>(start); i < m_pins.size(); ++i)
        if (m_pins[i]->IsInRect(rect))
            return static_cast<int>(i);
    return -1;
}

void CDravSymbol::DragOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                              std::int32_t dx, std::int32_t dy, bool first)
{
    for (const auto& shape : m_shapes)
        shape->Drag(dc, scale, x0, y0, orientation, dx, dy, 0, first, false);
    for (const auto& pin : m_pins)
        pin->Drag(dc, scale, x0, y0, orientation, dx, dy, 0, first, false);
}

// Gives null after the message when memory runs out, so callers must test the result, as
// CopyWithPinOrder does.
std::unique_ptr<CDravSymbol> CDravSymbol::Duplicate() const
{
    try {
        return std::make_unique<CDravSymbol>(*this);
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to duplicate part.");
        return nullptr;
    }
}

bool CDravSymbol::IsEqual(const CDravSymbol& other) const
{
    if (m_shapes.size() != other.m_shapes.size() || m_pins.size() != other.m_pins.size())
        return false;
    for (std::size_t i = 0; i < m_shapes.size(); ++i) {
        // The class is compared first because a shape's IsEqual may accept related classes, as the
        // one in CVertexShape does. Shapes and pins are compared index by index, so their order
        // counts.
        if (&m_shapes[i]->runtimeClass() != &other.m_shapes[i]->runtimeClass())
            return false;
        if (!m_shapes[i]->IsEqual(*other.m_shapes[i]))
            return false;
    }
    for (std::size_t i = 0; i < m_pins.size(); ++i)
        if (!m_pins[i]->IsEqual(*other.m_pins[i]))
            return false;
    return true;
}

// A CEditPin is moved through its own SetOrigin, which a plain write to m_origin would bypass.
void CDravSymbol::MovePin(CShapePin& pin, std::int32_t x, std::int32_t y)
{
    if (auto* edit = platform::objectCast<CEditPin>(&pin))
        edit->SetOrigin(x, y);
    else
        pin.m_origin = {x, y};
}

void CDravSymbol::Mirror()
{
    for (const auto& pin : m_pins)
        MovePin(*pin, -pin->m_origin.x, pin->m_origin.y);
    for (const auto& shape : m_shapes)
        shape->FlipAboutOrigin();
}

// Pins turn from (x, y) to (-y, x), so (10, 0) becomes (0, 10). CVertexShape::RotateAboutOrigin
// uses the same rule, which keeps vertex shapes and pins together.
void CDravSymbol::Rotate90()
{
    for (const auto& pin : m_pins)
        MovePin(*pin, -pin->m_origin.y, pin->m_origin.x);
    for (const auto& shape : m_shapes)
        shape->RotateAboutOrigin();
}

bool CDravSymbol::IsTextOnly() const
{
    if (m_shapes.empty())
        return false;
    for (const auto& shape : m_shapes)
        if (!platform::objectCast<CShapeText>(shape.get()))
            return false;
    return true;
}

// text holds pin indices of this symbol, counted from 0 and separated by tabs. With three pins,
// the entries 2 and 0 give a copy with pin 2 followed by pin 0 and without pin 1; a repeated index
// yields that pin twice.
std::unique_ptr<CDravSymbol> CDravSymbol::CopyWithPinOrder(const std::string& text) const
{
    std::unique_ptr<CDravSymbol> copy = Duplicate();
    if (!copy)
        return nullptr;
    copy->m_pins.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t tab = text.find('\t', pos);
        if (tab == std::string::npos)
            tab = text.size();
        const std::string entry = text.substr(pos, tab - pos);
        pos = tab + 1;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old value would reject a good
        // entry. Entries without a leading number are skipped, while "3x" counts as 3.
        errno = 0;
        const long n = std::strtol(entry.c_str(), &end, 10);
        if (end == entry.c_str() || errno != 0 || n < 0)
            continue;
        // Numbers come from the caller's list of old pins; one beyond the
        // pins names no pin and is skipped.
        if (static_cast<unsigned long>(n) >= m_pins.size())
            continue;
        std::unique_ptr<CDravShape> dup = m_pins[static_cast<std::size_t>(n)]->Duplicate();
        if (auto* pin = platform::objectCast<CShapePin>(dup.get())) {
            dup.release();
            copy->m_pins.emplace_back(pin);
        }
    }
    return copy;
}

void CDravSymbol::WriteEdif(int level, std::ostream& out) const
{
    const int L = level;
    for (std::size_t i = 0; i < m_pins.size(); ++i) {
        const int n = static_cast<int>(i);
        EdifWriteLine(L, EdifFormat("(port N%d", n), out);
        EdifWriteLine(L + 1, EdifFormat("(designator \"%d\")", n), out);
        EdifWriteLine(L + 1, "(direction INOUT)", out);
        EdifWriteLine(L, ")", out);
    }
    EdifWriteLine(L, "(symbol", out);
    EdifWriteLine(L + 1,
                  EdifFormat("(boundingBox (rectangle (pt %d %d) (pt %d %d)))", m_bounds.left, m_bounds.top,
                             m_bounds.right, m_bounds.bottom),
                  out);
    const std::string prefix = m_pins.empty() ? "ART" : "PART";
    // g tells what was written last: kFigureLine while a line group is open, 1 after text, 0 for
    // neither. h is the indent of the next element, one deeper inside a line group, so
    // neighbouring line shapes share one group.
    int g = 0;
    int h = L + 1;
    auto openLineGroup = [&](const CDravShape& shape) {
        if (shape.m_penWidth <= 1) {
            EdifWriteLine(h, "(figure " + prefix + "_LINE", out);
        } else {
            EdifWriteLine(h, "(figureGroupOverride " + prefix + "_LINE", out);
            EdifWriteLine(h + 1, EdifFormat("(pathWidth %d)", static_cast<int>(shape.m_penWidth)), out);
        }
        shape.WriteEdif(h + 1, out, false);
        h += 1;
        g = kFigureLine;
    };
    for (const auto& shape : m_shapes) {
        const int kind = shape->GetFigureKind();
        if (kind == g) {
            shape->WriteEdif(h, out, false);
            continue;
        }
        // An open line group is closed at the indent where it began: opened at 3, it leaves h at
        // 4, and the bracket goes to 3.
        if (g != 0 && g != 1) {
            EdifWriteLine(h - 1, ")", out);
            h -= 1;
        }
        switch (kind) {
        case kFigureLine: openLineGroup(*shape); break;
        case kFigureClosed:
            // The fill goes into a figure of its own, closed at once, ahead of the outline, which
            // opens a line group that later line shapes can join.
            if (shape->m_fill != kFillHollow) {
                EdifWriteLine(h, "(figure " + prefix + "_FILL", out);
                shape->WriteEdif(h + 1, out, true);
                EdifWriteLine(h, ")", out);
            }
            openLineGroup(*shape);
            break;
        case kFigureText:
            shape->WriteEdif(h, out, false);
            g = 1;
            break;
        default: g = 0; break;
        }
    }
    // Closes a group left open by the last shape and brings h back to L + 1, which the pin entries
    // and the final bracket of the symbol rely on.
    if (g != 0 && g != 1) {
        EdifWriteLine(h - 1, ")", out);
        h -= 1;
    }
    for (std::size_t j = 0; j < m_pins.size(); ++j) {
        const CShapePin& pin = *m_pins[j];
        EdifWriteLine(h, "(portImplementation", out);
        // N plus the index must match the port lines written at the start, as it links this
        // location to its port.
        EdifWriteLine(h + 1, EdifFormat("(name N%d", static_cast<int>(j)), out);
        EdifWriteLine(h + 2, "(display", out);
        EdifWriteLine(h + 3, "(figureGroupOverride TEXT", out);
        EdifWriteLine(h + 4, EdifFormat("(textHeight %d)", 200), out);
        EdifWriteLine(h + 4, "(visible (false))", out);
        EdifWriteLine(h + 3, ")", out);
        EdifWriteLine(h + 3,
                      EdifFormat("(origin (pt %d %d))", pin.m_origin.x + pin.m_labelDx, pin.m_origin.y + pin.m_labelDy),
                      out);
        EdifWriteLine(h + 2, ")", out);
        EdifWriteLine(h + 1, ")", out);
        EdifWriteLine(h + 1, "(connectLocation", out);
        EdifWriteLine(h + 2,
                      EdifFormat("(figure (figureGroupOverride NODE_NUM (visible (false))) (dot (pt %d %d)))",
                                 pin.m_origin.x, pin.m_origin.y),
                      out);
        EdifWriteLine(h + 1, ")", out);
        EdifWriteLine(h, ")", out);
    }
    EdifWriteLine(h - 1, ")", out);
}

bool CDravSymbol::SaveToLibrary(CQeOleStorage& library, const std::string& name)
{
    using namespace platform;
    if (name.empty())
        return false;
    try {
        std::unique_ptr<ByteStream> stream =
            library.OpenStream("", name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, nullptr);
        if (!stream)
            return false;
        // Empties the stream so that a shorter symbol leaves no old bytes behind the new data.
        stream->setLength(0);
        CVersionedArchive ar(*stream, Archive::Store, 4096);
        ar.setName(name);
        serialize(ar);
        // Closed inside the try, so that a file or archive error raised by closing still gives
        // false.
        ar.close();
        return true;
    } catch (const FileError&) {
        return false;
    } catch (const ArchiveError&) {
        return false;
    }
}

std::unique_ptr<CDravSymbol> ReadSymbolObject(platform::Archive& ar)
{
    return ar.readOwnedObject<CDravSymbol>();
}

} // namespace symbols
