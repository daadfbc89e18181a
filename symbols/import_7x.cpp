/*
 * Turns old-format symbol libraries and drawings into CEditSymbol objects. A file is read into
 * memory as a whole, and a Reader moves through it entry by entry: a header, a length, a body of
 * records, the text blocks for that body, then optional extension blocks. RecordImport makes
 * shapes and pins from the body and takes the text blocks from the same Reader, so entries have to
 * be read in file order. A symbol import merges the entries that match the prefix into one symbol,
 * and SetNamePrefix has to come first because an empty prefix keeps nothing. A library import
 * makes one symbol per entry, while a drawing import also fills the tables that the lookup
 * methods, GetPartValueText and GetWire read afterwards.
 */
#include "symbols/import_7x.h"

#include "platform/errors.h"
#include "platform/message_service.h"
#include "platform/text.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(COldSymbol, platform::Object, 0)

namespace {

void ShowMessage(const std::string& text)
{
    platform::messages().show(text, "", platform::mb::Ok);
}

// The whole file, or nothing when it cannot be opened or is too large.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path)
{
    try {
        platform::FileStream file(path, platform::FileStream::Mode::Read);
        const std::uint64_t n = file.length();
        if (n > COldSymbol::kMaxFileSize)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
        std::size_t got = 0;
        // A read may deliver fewer bytes than asked for, so it is repeated until the buffer is
        // full or a read returns 0. The buffer is then cut to what arrived, so a file that ends
        // early gives a shorter result, not a failure.
        while (got < bytes.size()) {
            const std::size_t r = file.read(bytes.data() + got, bytes.size() - got);
            if (r == 0)
                break;
            got += r;
        }
        bytes.resize(got);
        return bytes;
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

bool EndsWith(const std::vector<std::uint8_t>& data, const std::string& text)
{
    // The size test has to come first, since otherwise the iterator would be moved to before the
    // start of the data.
    return data.size() >= text.size() &&
           std::equal(text.begin(), text.end(), data.end() - static_cast<std::ptrdiff_t>(text.size()),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A zero-terminated text inside a byte range.
std::string TextAt(const std::uint8_t* p, std::size_t max)
{
    // The terminator is optional: a text that fills the whole range ends at max.
    std::size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::uint32_t Le32(const std::uint8_t* p)
{
    // Put together byte by byte, so neither alignment nor the byte order of the machine matters;
    // the bytes 01 02 00 00 give 513. The caller guarantees four readable bytes.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Extends y-up bounds by a rectangle (points and lines count with their extent).
void GrowBounds(Rect32& bounds, const Rect32& r)
{
    Rect32 n = r;
    NormalizeRectYUp(n);
    // All-zero bounds mean that nothing has been added yet. The first rectangle replaces them;
    // merging would pull the origin (0, 0) into the bounds.
    if (bounds == Rect32{}) {
        bounds = n;
        return;
    }
    bounds.left = std::min(bounds.left, n.left);
    bounds.right = std::max(bounds.right, n.right);
    // With y pointing up, top is the larger value, hence max for top and min for bottom.
    bounds.top = std::max(bounds.top, n.top);
    bounds.bottom = std::min(bounds.bottom, n.bottom);
}

Point32 FirstPoint(const OldRecordCursor& c)
{
    // Offset 0 holds the record type, so the first coordinate pair starts at offset 1 and the
    // second, read by SecondPoint, at offset 5.
    return {OldToX(c.Int16At(1)), OldToY(c.Int16At(3))};
}
Point32 SecondPoint(const OldRecordCursor& c)
{
    return {OldToX(c.Int16At(5)), OldToY(c.Int16At(7))};
}

void MoveBy(CDravShape& item, std::int32_t dx, std::int32_t dy)
{
    const std::int32_t x = AddClamped(item.m_origin.x, dx), y = AddClamped(item.m_origin.y, dy);
    // Pins are moved through MovePin and not by writing their origin; every other shape just gets
    // the new origin.
    if (auto* pin = platform::objectCast<CShapePin>(&item))
        CDravSymbol::MovePin(*pin, x, y);
    else
        item.m_origin = {x, y};
}

// Nearest multiple of the pitch (halves away from zero).
std::int32_t SnapTo(std::int32_t v, double pitch)
{
    // Written as a negation so that a NaN pitch also leaves the value alone, as does a pitch below
    // 1.
    if (!(pitch >= 1.0))
        return v;
    // With a pitch of 1000, 1300 becomes 1 * 1000 = 1000 and -1500 becomes -2 * 1000 = -2000. The
    // product is taken to 64 bits before it is brought back to the coordinate range.
    return AddClamped(static_cast<std::int64_t>(RoundToInt(v / pitch) * pitch), 0);
}

} // namespace

// The read position in a file's bytes.
struct COldSymbol::Reader {
    // Only a reference: the vector has to outlive the Reader and must not be resized while
    // pointers returned by take are in use.
    const std::vector<std::uint8_t>& data;
    std::size_t pos = 0;
    // A symbol import keeps these over the whole file.
    bool anyShape = false;
    bool pinRetained = false;
    // The position is compared first so that the unsigned subtraction cannot wrap, and n is
    // compared with the remainder because pos + n could overflow.
    bool has(std::size_t n) const { return pos <= data.size() && data.size() - pos >= n; }
    // Returns a pointer into the data and moves on by n. When fewer than n bytes are left it
    // returns null and the position stays where it was.
    const std::uint8_t* take(std::size_t n)
    {
        if (!has(n))
            return nullptr;
        const std::uint8_t* p = data.data() + pos;
        pos += n;
        return p;
    }
    // Skips extension blocks: up to and including the first whose leading
    // DWORD is 0, or to the end of the data.
    template <class Visit>
    void skipExtensions(Visit visit)
    {
        // Blocks are 32 bytes long. The closing block is consumed but not visited: with leading
        // DWORDs 5 and 0, visit runs once and the position moves on by 64. A tail shorter than 32
        // bytes is left unread.
        while (const std::uint8_t* block = take(32)) {
            if (Le32(block) == 0)
                break;
            visit(block);
        }
    }
};

// One entry's state while its records are read.
struct COldSymbol::Entry {
    std::string code;
    // When false, the records are still parsed, because their text blocks have to be consumed, but
    // no shapes or pins are added.
    bool keep = true;
    // True only while the record just before was a line; lineEnd has a meaning only then. Both
    // belong to one entry, so a line never continues one from an earlier entry.
    bool lineBefore = false;
    Point32 lineEnd;
    bool hasPlacement = false;
    Point32 placement;
    // One node number per pin record, in record order; LookupIntAt uses that order as its index.
    std::vector<std::int32_t> nodes;
    bool endEntry = false; // records 11 and 12 of a drawing
};

COldSymbol::COldSymbol() = default;
COldSymbol::~COldSymbol() = default;

void COldSymbol::SetNamePrefix(const std::string& prefix)
{
    // Keeps compares byte by byte, so the lower-case prefix matches only codes that are stored in
    // lower case.
    m_prefix = platform::asciiLower(prefix);
}

bool COldSymbol::FileEndsWith(platform::ByteStream& file, const std::string& text)
{
    bool result = false;
    try {
        const std::uint64_t n = file.length();
        // A file shorter than the text is simply no match; the test also keeps the unsigned
        // difference in the seek from wrapping.
        if (n >= text.size()) {
            file.seek(n - text.size());
            std::string tail(text.size(), '\0');
            std::size_t got = 0;
            while (got < tail.size()) {
                const std::size_t r = file.read(tail.data() + got, tail.size() - got);
                if (r == 0)
                    break;
                got += r;
            }
            result = got == tail.size() && tail == text;
        }
        // Rewinds whether or not the text matched, so the caller can read from the start. After a
        // FileError the position is not restored.
        file.seek(0);
    } catch (const platform::FileError&) {
        return false;
    }
    return result;
}

bool COldSymbol::IsOldFormatFile(const std::string& path)
{
    try {
        platform::FileStream file(path, platform::FileStream::Mode::Read);
        // FileEndsWith catches its own read errors; the handler here is for a file that cannot be
        // opened.
        return FileEndsWith(file, "DWG");
    } catch (const platform::FileError&) {
        return false;
    }
}

bool COldSymbol::Keeps(const std::string& code) const
{
    // A prefix starting with x keeps every entry and an empty one keeps none. One character is
    // compared with the first of the code, a longer prefix with the first two: "r" keeps "r1" and
    // "r2", while "r12" keeps "r1" but not "r2".
    if (!m_prefix.empty() && m_prefix[0] == 'x')
        return true;
    if (m_prefix.empty())
        return false;
    if (m_prefix.size() == 1)
        return !code.empty() && code[0] == m_prefix[0];
    return code.size() >= 2 && code.compare(0, 2, m_prefix, 0, 2) == 0;
}

// Makes the shapes of one entry's records in the symbol.
class COldSymbol::RecordImport {
public:
    // The two flags are references. For a symbol import they refer to the Reader and so last over
    // all entries; otherwise they refer to this object's own members and start as false for each
    // entry, as ReadRecords makes a new RecordImport per body.
    RecordImport(Reader& in, CEditSymbol& symbol, ReadKind kind, Entry& entry)
        : in_(in), symbol_(symbol), drawing_(kind == ReadKind::Drawing), library_(kind == ReadKind::Library),
          entry_(entry), anyShape_(kind == ReadKind::Symbol ? in.anyShape : entryAnyShape_),
          pinRetained_(kind == ReadKind::Symbol ? in.pinRetained : entryPinRetained_)
    {
    }

    // False when a record type above 12 ends the file.
    bool Read(const std::vector<std::uint8_t>& body)
    {
        OldRecordCursor c{body.data(), body.size(), 0};
        while (c.pos < c.size) {
            const std::uint8_t type = c.data[c.pos];
            // Any other record type breaks a run of lines, so the next line starts a shape of its
            // own.
            if (type != 3)
                entry_.lineBefore = false;
            switch (TakeRecord(type, c)) {
            case Step::Next: break;
            case Step::EntryEnds: return true;
            case Step::FileEnds: return false;
            }
        }
        return true;
    }

private:
    // After a record: the next one, the end of the entry (a short record
    // ends it too) or the end of the file.
    enum class Step { Next, EntryEnds, FileEnds };

    Step TakeRecord(std::uint8_t type, OldRecordCursor& c)
    {
        // The factories get the cursor by reference and may move it, so this copy keeps the start
        // of the record for reading its points afterwards.
        const OldRecordCursor at = c;
        switch (type) {
        case 1: return TakeShape(CShapeHalfEllipse::FromOldRecord(c), at);
        case 2: return TakeShape(CShapeOval::FromOldRecord(c), at);
        case 6: return TakeShape(CShapeRect::FromOldRecord(c), at);
        case 3: return TakeLine(c, at);
        case 5: return TakePin(c);
        case 9: return TakeText(c, at);
        case 7:
            // Only a drawing uses this record, as the position of the entry; if there are several,
            // the last one counts.
            if (drawing_) {
                entry_.placement = FirstPoint(c);
                entry_.hasPlacement = true;
            }
            c.Advance(10);
            return Step::Next;
        case 8:
            if (drawing_)
                ShowMessage(" Fin ");
            c.Advance(10);
            return Step::Next;
        case 4: c.Advance(10); return Step::Next;
        case 0:
        case 10: c.Advance(12); return Step::Next;
        case 11:
        case 12:
            // In a drawing the rest of the body is ignored and endEntry makes ConvertDrawingBytes
            // clear the code and name, so the entry is not stored. Other imports step over the
            // record, 14 or 18 bytes by type.
            if (drawing_) {
                entry_.endEntry = true;
                return Step::EntryEnds;
            }
            c.Advance(type == 11 ? 14 : 18);
            return Step::Next;
        default: return Step::FileEnds;
        }
    }

    // Adds a shape made from the record at the cursor position `at`. The
    // first shape starts the import, each shape ends it until a pin has been
    // taken; a drawing's entries each count on their own.
    void AddShape(std::unique_ptr<CDravShape> shape, const OldRecordCursor& at)
    {
        if (!shape)
            return;
        shape->m_penWidth = 0;
        // Tested only here, after the record has been parsed, so that an entry that is not kept
        // still moves the cursor and uses up its text blocks.
        if (!entry_.keep)
            return;
        // PlaceShapes uses the left and top of these bounds as the anchor of the whole symbol, so
        // they have to cover every kept shape.
        GrowBounds(symbol_.m_bounds, shape->GetBoundingRect());
        // In a symbol import, shapes A and B, a pin P and a shape C leave both reference points at
        // P: A sets the start, B moves the end, P replaces both, and C no longer changes either. A
        // further pin Q would move only the end.
        if (!anyShape_ && (drawing_ || !pinRetained_))
            symbol_.m_startPos = FirstPoint(at);
        if (drawing_ || !pinRetained_)
            symbol_.m_endPos = SecondPoint(at);
        anyShape_ = true;
        symbol_.AddShape(std::move(shape), false, nullptr);
    }

    Step TakeShape(std::unique_ptr<CDravShape> shape, const OldRecordCursor& at)
    {
        // A record that gives no shape ends the entry but not the file, so the entries after it
        // are still read.
        if (!shape)
            return Step::EntryEnds;
        AddShape(std::move(shape), at);
        return Step::Next;
    }

    // A line that starts where the kept line before it ended continues it
    // as a polyline.
    Step TakeLine(OldRecordCursor& c, const OldRecordCursor& at)
    {
        auto line = CShapeLine::FromOldRecord(c);
        if (!line)
            return Step::EntryEnds;
        const Point32 start = line->m_origin;
        const Point32 end{AddClamped(start.x, line->m_dx), AddClamped(start.y, line->m_dy)};
        // The shape list has to be non-empty because ContinueLine looks at its last element, and
        // the entry has to be kept because otherwise that element does not stem from the previous
        // line.
        const bool continues = entry_.lineBefore && start == entry_.lineEnd && entry_.keep && !symbol_.m_shapes.empty();
        // When the line is continued, the object made from this record is dropped and only its end
        // point lives on as a new vertex.
        if (!continues || !ContinueLine(end))
            AddShape(std::move(line), at);
        // Set for every line read, so a chain of any length grows one polyline: (0, 0)-(10, 0),
        // (10, 0)-(10, 5) and (10, 5)-(0, 5) become a single shape.
        entry_.lineBefore = true;
        entry_.lineEnd = end;
        return Step::Next;
    }

    // Extends the last shape (a line becomes a polyline first) to end;
    // false when it is no line.
    bool ContinueLine(const Point32& end)
    {
        if (auto* last = platform::objectCast<CShapeLine>(symbol_.m_shapes.back().get())) {
            auto poly = std::make_unique<CShapePolyLn>(last->m_origin, Point32{last->m_dx, last->m_dy});
            poly->m_penWidth = 0;
            symbol_.ReplaceLastShape(std::move(poly));
        }
        // Fetched again because the branch above may just have replaced the last shape, which
        // leaves the earlier pointer unusable.
        auto* poly = platform::objectCast<CShapePolyLn>(symbol_.m_shapes.back().get());
        if (!poly)
            return false;
        // Vertices are relative to the origin of the polyline: with the origin at (100, 200), an
        // end at (150, 180) is stored as (50, -20).
        poly->AppendVertex(end.x - poly->m_origin.x, end.y - poly->m_origin.y);
        GrowBounds(symbol_.m_bounds, poly->GetBoundingRect());
        // The continued line does not go through AddShape, so the end point has to follow it here,
        // under the same condition.
        if (drawing_ || !pinRetained_)
            symbol_.m_endPos = end;
        return true;
    }

    // A pin: in a drawing a node of the entry, in a symbol an edited pin
    // that ends the import (the first also starts it).
    Step TakePin(OldRecordCursor& c)
    {
        if (!c.Has(12))
            return Step::EntryEnds;
        const Point32 p = FirstPoint(c);
        const Point32 label = CShapePin::DefaultLabelOffset();
        if (drawing_) {
            if (entry_.nodes.size() >= kMaxNodes)
                return Step::EntryEnds; // beyond the node table: the entry ends here
            // Stored before the pin is added, so the position of a number in the list is the
            // position of its pin record in the entry.
            entry_.nodes.push_back(c.Int16At(9));
            auto pin = std::make_unique<CShapePin>(p);
            pin->m_kind = 0;
            pin->m_nameState = CShapePin::kNameStateUnset;
            pin->SetLabelOffset(label.x, label.y);
            symbol_.AddShape(std::move(pin), true, nullptr);
        } else if (entry_.keep) {
            auto pin = std::make_unique<CEditPin>();
            pin->SetLabelOffset(label.x, label.y);
            pin->SetOrigin(p.x, p.y);
            // A library's symbols take their reference points from their
            // shapes only.
            if (!library_) {
                // The first pin overrides a start point set by an earlier shape; each pin moves
                // the end point.
                if (!pinRetained_)
                    symbol_.m_startPos = p;
                symbol_.m_endPos = p;
                pinRetained_ = true;
            }
            symbol_.AddShape(std::move(pin), true, nullptr);
        }
        c.Advance(12);
        return Step::Next;
    }

    // A text: its characters and size come from the text block after the
    // body, one per text record in order.
    Step TakeText(OldRecordCursor& c, const OldRecordCursor& at)
    {
        if (!c.Has(14))
            return Step::EntryEnds;
        std::string text;
        std::uint8_t size = 0;
        // The block is read from the Reader, which stands behind the body by now, and not from the
        // record cursor. It has to be consumed for entries that are not kept too, or the next text
        // block or header would be read from the wrong place.
        if (in_.has(1)) {
            const std::size_t n = in_.data[in_.pos];
            // The length byte counts itself, and 0 is taken as 1 so that at least this byte is
            // used up. The bytes 5, 3, 'A', 'B', 0 give size 3 and the text "AB" and move the
            // position on by 5.
            const std::size_t len = std::max<std::size_t>(n, 1);
            const std::size_t avail = std::min(len, in_.data.size() - in_.pos);
            const std::uint8_t* block = in_.take(avail);
            if (avail >= 2) {
                size = block[1];
                text = TextAt(block + 2, avail - 2);
            }
        }
        platform::LogFont f;
        // Negative heights ask for a character height, not a cell height, as in a Windows LOGFONT.
        // Sizes 1 and 3 give 150 and 300; every other size, and a text without a block, gives 220.
        f.height = size == 1 ? -150 : size == 3 ? -300 : -220;
        f.weight = 400;
        f.setFace("Arial");
        const Point32 p = FirstPoint(c);
        auto shape = std::make_unique<CShapeText>(p.x, p.y, &f, kJustifyLeft);
        shape->m_orientation = 0;
        shape->UpdateExtent(text);
        AddShape(std::move(shape), at);
        c.Advance(14);
        return Step::Next;
    }

    Reader& in_;
    CEditSymbol& symbol_;
    const bool drawing_;
    const bool library_;
    Entry& entry_;
    bool entryAnyShape_ = false;
    bool entryPinRetained_ = false;
    bool& anyShape_;
    bool& pinRetained_;
};

bool COldSymbol::ReadRecords(Reader& in, const std::vector<std::uint8_t>& body, CEditSymbol& symbol, ReadKind kind,
                             Entry& entry)
{
    return RecordImport(in, symbol, kind, entry).Read(body);
}

// Reads the header, length and body of one entry and leaves the Reader behind the body, where its
// text blocks start. False means there are no more entries: too few bytes are left, or the first
// code byte has its high bit set.
bool COldSymbol::TakeEntry(Reader& in, std::string& code, std::vector<std::uint8_t>& body, bool& extended)
{
    const std::uint8_t* header = in.take(kHeaderSize);
    if (!header)
        return false;
    // Copied before the end test, so m_header holds the last header read, even one that ends the
    // list.
    std::copy(header, header + kHeaderSize, m_header.begin());
    if (header[8] & 0x80)
        return false;
    const std::string fullCode = TextAt(header + 8, kHeaderSize - 8);
    const std::uint8_t* lengthBytes = in.take(2);
    if (!lengthBytes)
        return false;
    const auto stored = static_cast<std::int16_t>(lengthBytes[0] | (lengthBytes[1] << 8));
    std::size_t length = static_cast<std::size_t>(stored);
    // The stored length counts only for a code of at most two characters and a value from 1 to
    // 6000. Otherwise the body has a fixed size: 0 or -1 gives 3 bytes, 7000 gives 2, and a
    // three-character code with length 40 also gives 2.
    if (fullCode.size() > 2 || stored < 1 || stored > 6000)
        length = stored <= 0 ? 3 : 2;
    // Cut to what is left, so the take below cannot fail; a length of 0 gives an empty body.
    length = std::min(length, in.data.size() - in.pos);
    const std::uint8_t* bodyBytes = in.take(length);
    body.assign(bodyBytes, bodyBytes + length);
    code = fullCode.substr(0, 2);
    // Reads header bytes 48 to 51, so kHeaderSize must be at least 52.
    extended = Le32(header + 48) != 0;
    return true;
}

bool COldSymbol::ReadLibrarySymbol(const std::string& path, CEditSymbol& symbol)
{
    std::optional<std::vector<std::uint8_t>> file = ReadWholeFile(path);
    if (!file) {
        ShowMessage(" Reading symbol library file failed. ");
        return false;
    }
    return ReadLibrarySymbolBytes(*file, path, symbol);
}

bool COldSymbol::ReadLibrarySymbolBytes(const std::vector<std::uint8_t>& file, const std::string& path,
                                        CEditSymbol& symbol)
{
    // The missing end mark is the only reason for false. True does not mean that anything was
    // imported: it is also returned when no entry matches the prefix.
    if (!EndsWith(file, "DWG"))
        return false;
    Reader in{file};
    // Only an import of everything (prefix x) from a path without ".lib" expects a library header
    // before the first entry.
    if (!m_prefix.empty() && m_prefix[0] == 'x' && platform::asciiLower(path).find(".lib") == std::string::npos) {
        const std::uint8_t* header = in.take(kLibraryHeaderSize);
        if (!header)
            return true;
        std::copy(header, header + kLibraryHeaderSize, m_libraryHeader.begin());
    }
    std::string code;
    std::vector<std::uint8_t> body;
    bool extended = false;
    while (TakeEntry(in, code, body, extended)) {
        Entry entry;
        entry.code = code;
        entry.keep = Keeps(entry.code);
        // An unknown record type stops the import, but the shapes added up to then stay in the
        // symbol.
        if (!ReadRecords(in, body, symbol, ReadKind::Symbol, entry))
            return true;
        // Has to come after ReadRecords, which consumes the text blocks lying between the body and
        // the extension blocks.
        if (extended)
            in.skipExtensions([](const std::uint8_t*) {});
    }
    return true;
}

bool COldSymbol::ReadOldLibrary(const std::string& path, std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols)
{
    std::optional<std::vector<std::uint8_t>> file = ReadWholeFile(path);
    if (!file) {
        ShowMessage(" Reading symbol library file failed. ");
        return false;
    }
    // Success only means that the file could be read; the map may be left without new symbols.
    ReadOldLibraryBytes(*file, symbols);
    return true;
}

void COldSymbol::ReadOldLibraryBytes(const std::vector<std::uint8_t>& file,
                                     std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols)
{
    Reader in{file};
    std::string code;
    std::vector<std::uint8_t> body;
    bool extended = false;
    while (TakeEntry(in, code, body, extended)) {
        auto symbol = std::make_unique<CEditSymbol>();
        Entry entry;
        // keep stays true, so the name prefix has no effect on this import.
        entry.code = code;
        if (!ReadRecords(in, body, *symbol, ReadKind::Library, entry))
            return; // a record type above 12: the entry's symbol is dropped
        if (extended)
            in.skipExtensions([](const std::uint8_t*) {});
        symbol->ArrangePinLabels();
        symbol->UpdateSelectionRect(true);
        // Codes are cut to two characters in TakeEntry, and a later entry with the same code
        // replaces the earlier symbol.
        symbols[code] = std::move(symbol);
    }
}

void COldSymbol::PlaceShapes(CEditSymbol& symbol, Point32 target, CSymbolEditHost* view)
{
    Point32 p = target;
    if (view) {
        const double pitch = view->GridSetting() * 1000;
        p = {SnapTo(p.x, pitch), SnapTo(p.y, pitch)};
    }
    Point32 t;
    // A target within 10 units of (25400, -25400) is shifted by (2540, -2540), so the exact point
    // becomes (27940, -27940), which is also used for a target of (0, 0). Any other target is
    // taken as it is. The 64-bit arithmetic keeps extreme coordinates from overflowing.
    if (std::abs(std::int64_t{p.x} - 25400) > 10 || std::abs(std::int64_t{p.y} + 25400) > 10)
        t = p == Point32{} ? Point32{27940, -27940} : p;
    else
        t = {p.x + 2540, p.y - 2540};
    const Point32 b{symbol.m_bounds.left, symbol.m_bounds.top};
    // The same shift goes to all shapes and pins, so their layout is kept. With the left top
    // corner at (1000, 5000) and the target at (27940, -27940) it is (26940, -32940).
    const std::int32_t dx = AddClamped(std::int64_t{t.x} - b.x, 0), dy = AddClamped(std::int64_t{t.y} - b.y, 0);
    for (const auto& s : symbol.m_shapes)
        MoveBy(*s, dx, dy);
    for (const auto& pin : symbol.m_pins)
        MoveBy(*pin, dx, dy);
    Point32 total{dx, dy};
    if (view && !symbol.m_shapes.empty()) {
        // A zoom that is not positive is replaced by 1, since it is used as a divisor below.
        const double zoom = view->GetZoom() > 0 ? view->GetZoom() : 1.0;
        const Point32 o = symbol.m_shapes.front()->m_origin;
        const Point32 scaled{static_cast<std::int32_t>(o.x * zoom), static_cast<std::int32_t>(o.y * zoom)};
        const Point32 snapped = view->SnapToGrid(scaled);
        // The first shape's origin is snapped in zoomed units and the difference, scaled back,
        // moves everything alike. At zoom 2 an origin at 105 is scaled to 210; if that snaps to
        // 200, all items move by -10 / 2 = -5.
        if (snapped != scaled) {
            const std::int32_t mx = static_cast<std::int32_t>((std::int64_t{snapped.x} - scaled.x) / zoom);
            const std::int32_t my = static_cast<std::int32_t>((std::int64_t{snapped.y} - scaled.y) / zoom);
            for (const auto& s : symbol.m_shapes)
                MoveBy(*s, mx, my);
            for (const auto& pin : symbol.m_pins)
                MoveBy(*pin, mx, my);
        }
    }
    symbol.m_startPos = {AddClamped(symbol.m_startPos.x, total.x), AddClamped(symbol.m_startPos.y, total.y)};
    symbol.m_endPos = {AddClamped(symbol.m_endPos.x, total.x), AddClamped(symbol.m_endPos.y, total.y)};
    if (view && !symbol.m_pins.empty()) {
        const double zoom = view->GetZoom() > 0 ? view->GetZoom() : 1.0;
        // The reference points are snapped one by one, each scaled by the zoom, snapped and scaled
        // back.
        for (Point32* q : {&symbol.m_startPos, &symbol.m_endPos}) {
            const Point32 s =
                view->SnapToGrid({static_cast<std::int32_t>(q->x * zoom), static_cast<std::int32_t>(q->y * zoom)});
            *q = {static_cast<std::int32_t>(s.x / zoom), static_cast<std::int32_t>(s.y / zoom)};
        }
    }
    // The tuples copy the positions, so this has to run after the last change to the start and end
    // points. An existing marker is moved and a missing one is created, so repeated calls do not
    // add markers.
    for (auto [marker, kind, pos] : {std::tuple{&symbol.m_startMarker, CShapeStartEnd::kStart, symbol.m_startPos},
                                     std::tuple{&symbol.m_endMarker, CShapeStartEnd::kEnd, symbol.m_endPos}}) {
        if (*marker)
            (*marker)->MoveTo(pos.x, pos.y);
        else
            *marker = std::make_unique<CShapeStartEnd>(kind, pos.x, pos.y);
        (*marker)->m_selected = false;
    }
    if (view)
        symbol.InvalidateAll(*view, nullptr);
}

CShapeBitmap* COldSymbol::LoadBitmapFile(const std::string& path, CEditSymbol& symbol, std::int32_t x, std::int32_t y)
{
    std::optional<std::vector<std::uint8_t>> file = ReadWholeFile(path);
    if (!file) {
        ShowMessage("Open " + path + " failed. ");
        return nullptr;
    }
    // The size is tested first so that the two signature bytes can be read.
    if (file->size() < 2 || (*file)[0] != 'B' || (*file)[1] != 'M') {
        ShowMessage("Not Bitmap format file. ");
        return nullptr;
    }
    std::unique_ptr<CShapeBitmap> shape = CShapeBitmap::FromBmpFile(*file, Point32{x, y});
    if (!shape)
        return nullptr;
    // Taken before the move, which empties the unique_ptr. The symbol owns the bitmap afterwards,
    // and the caller gets a pointer it must not delete.
    CShapeBitmap* raw = shape.get();
    if (!symbol.AddShape(std::move(shape), false, nullptr))
        return nullptr;
    return raw;
}

std::string COldSymbol::ReadNetlistControlText(const std::string& text, const std::string& baseName)
{
    if (baseName.empty())
        return {};
    // The search is case-sensitive; ReadControlFiles passes the base name in upper case. The
    // wanted text begins on the line after the first match.
    const std::size_t at = text.find(baseName);
    if (at == std::string::npos)
        return {};
    const std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos)
        return {};
    const std::size_t start = eol + 1;
    const std::size_t marker = text.find("*DRAVMONT", start);
    if (marker == std::string::npos)
        return text.substr(start);
    // Drops the two characters before the marker, the place of a CR LF: start 10 and marker 30
    // give the 18 characters from 10 to 27. A marker less than two characters after start gives an
    // empty text, not a negative length.
    const std::size_t end = marker >= start + 2 ? marker - 2 : start;
    return text.substr(start, end - start);
}

bool COldSymbol::ReadControlFiles(const std::string& drawingPath, COldControlsClient* client)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::path(drawingPath).replace_extension();
    auto readOne = [&](const std::string& path, bool cir) {
        std::error_code ec;
        // A missing file is skipped without a message, and the error code overload keeps exists
        // from throwing. Only a file that exists but cannot be read is reported.
        if (!fs::exists(path, ec))
            return;
        std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
        if (!bytes) {
            ShowMessage(path + "\r\nReading this file failed.");
            return;
        }
        const std::string content(bytes->begin(), bytes->end());
        // Appended, so the .cir part comes before the .cnt part, and text from an earlier call on
        // the same object stays in front.
        m_controlText +=
            cir ? ReadNetlistControlText(content, platform::asciiUpper(base.filename().string())) : content;
    };
    readOne(base.string() + ".cir", true);
    readOne(base.string() + ".cnt", false);
    if (m_controlText.empty())
        return false;
    if (client) {
        client->SetConfiguration("");
        client->SetEditControlsText("", m_controlText);
    }
    return true;
}

bool COldSymbol::ConvertDrawing(const std::string& path, std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols,
                                COldControlsClient* client, int& labelsNamed)
{
    // The control files are optional: without any control text the user is asked, and only the
    // answer No stops the conversion.
    if (!ReadControlFiles(path, client)) {
        const int answer =
            platform::messages().show("Unable to find some files.\r\nDo you want to continue with partial conversion?",
                                      "Reading Control Files", platform::mb::YesNo | platform::mb::IconQuestion);
        if (answer == platform::id::No)
            return false;
    }
    std::optional<std::vector<std::uint8_t>> file = ReadWholeFile(path);
    if (!file) {
        ShowMessage(" Reading Dravmont7.x drawing file failed. ");
        return false;
    }
    return ConvertDrawingBytes(*file, symbols, labelsNamed);
}

bool COldSymbol::ConvertDrawingBytes(const std::vector<std::uint8_t>& file,
                                     std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols, int& labelsNamed)
{
    Reader in{file};
    // Ground numbers start again with every call, whereas labelsNamed belongs to the caller, so
    // label numbers can run on over several drawings.
    int groundCount = 0;
    bool more = true;
    while (more) {
        const std::uint8_t* header = in.take(kHeaderSize);
        if (!header)
            break;
        std::copy(header, header + kHeaderSize, m_header.begin());
        if (header[8] & 0x80)
            break;
        std::string code = TextAt(header + 8, 2);
        std::string name = TextAt(header + 12, kHeaderSize - 12);
        std::unique_ptr<CEditSymbol> symbol;
        Entry entry;
        // This entry has 60 bytes in place of a length and records. Its symbol stays null, so
        // nothing is stored for it, and the position is limited to the end of the file.
        if (code == "AA" && header[10] == 'B') {
            in.pos = std::min(file.size(), in.pos + 60);
        } else {
            const std::uint8_t* lengthBytes = in.take(2);
            if (!lengthBytes)
                break;
            const std::string fullCode = TextAt(header + 8, kHeaderSize - 8);
            const auto stored = static_cast<std::int16_t>(lengthBytes[0] | (lengthBytes[1] << 8));
            std::size_t length = static_cast<std::size_t>(stored);
            if (fullCode.size() > 2 || stored < 1 || stored > 6000)
                length = stored <= 0 ? 3 : 2;
            length = std::min(length, file.size() - in.pos);
            const std::uint8_t* bodyBytes = in.take(length);
            const std::vector<std::uint8_t> body(bodyBytes, bodyBytes + length);
            symbol = std::make_unique<CEditSymbol>();
            entry.code = code;
            // When a record type above 12 ends the file, this entry is still completed and stored
            // with the shapes read so far; only then does the loop stop.
            more = ReadRecords(in, body, *symbol, ReadKind::Drawing, entry);
            if (entry.endEntry) {
                code.clear();
                name.clear();
            }
        }
        // The name loses its first character and the second of the rest becomes the code: "QRW1"
        // gives the name "RW1" and the code "w", so the entry is then handled as a wire.
        if (code == "*" && !name.empty()) {
            name.erase(0, 1);
            code = name.size() >= 2 ? platform::asciiLower(name.substr(1, 1)) : std::string();
        }
        // In a drawing the mark for extension blocks is read at header offset 45.
        if (Le32(header + 45) != 0)
            in.skipExtensions([&](const std::uint8_t* block) {
                if (block[5] != 0) {
                    // The text takes up the rest of the block, 5 + 27 = 32 bytes. Each block adds
                    // one line closed by CR LF, the separator GetPartValueText looks for.
                    m_attributes[name] += TextAt(block + 5, 27) + "\r\n";
                }
            });
        const bool hasPoint = !code.empty() || !name.empty();
        const Point32 point = entry.hasPlacement ? entry.placement : Point32{};
        // Grounds are renamed "o1", "o2" and so on, in file order. Their points go to m_grounds in
        // the same order and not to m_positions, so LookupPoint gives (0, 0) for them.
        if (code == "o" && hasPoint) {
            m_grounds.push_back(point);
            name = "o" + std::to_string(++groundCount);
        }
        if (code == "w" && hasPoint && symbol) {
            // Wires have no name here: their nodes are stored under the index as text, "0" for the
            // first. The size has to be read before the push, and m_wires and m_wirePositions must
            // grow together because GetWire uses one index for both.
            m_pinNodes[std::to_string(m_wires.size())] = entry.nodes;
            m_wires.push_back(std::move(symbol));
            m_wirePositions.push_back(point);
            continue;
        }
        if (hasPoint && !name.empty() && symbol && code != "w") {
            if (code == "a")
                name = "Label" + std::to_string(++labelsNamed);
            if (code != "o") {
                m_positions[name] = point;
                m_pinNodes[name] = entry.nodes;
            }
            PlacePinLabels(*symbol);
            symbol->UpdateSelectionRect(true);
            // A repeated name replaces the earlier symbol, and the position, nodes and code stored
            // under that name with it.
            symbols[name] = std::move(symbol);
            m_codes[name] = code;
        }
    }
    return true;
}

std::string COldSymbol::LookupString(const std::string& name) const
{
    const auto it = m_codes.find(name);
    return it == m_codes.end() ? std::string() : it->second;
}

int COldSymbol::LookupDigitCode(const std::string& name) const
{
    const std::string code = LookupString(name);
    // The digit is the second character of the code: "r3" gives 3, while "r", "r0" and "rx" give
    // 0, as does an unknown name.
    if (code.size() < 2 || code[1] < '1' || code[1] > '9')
        return 0;
    return code[1] - '0';
}

Point32 COldSymbol::LookupPoint(const std::string& name) const
{
    const auto it = m_positions.find(name);
    // An unknown name gives (0, 0), the same as an entry that was stored without a placement.
    return it == m_positions.end() ? Point32{} : it->second;
}

std::int32_t COldSymbol::LookupIntAt(const std::string& name, std::size_t index) const
{
    const auto it = m_pinNodes.find(name);
    // -1 stands for an unknown name as well as for an index beyond the pins of the entry. For a
    // wire the name is its index as text.
    if (it == m_pinNodes.end() || index >= it->second.size())
        return -1;
    return it->second[index];
}

std::string COldSymbol::GetPartValueText(const std::string& name) const
{
    const std::string code = LookupString(name);
    const auto it = m_attributes.find(name);
    const std::string text = it == m_attributes.end() ? std::string() : it->second;
    const std::size_t crlf = text.find("\r\n");
    // Without a CR LF the position is npos and the whole text is taken.
    const std::string firstLine = text.substr(0, crlf);
    if (!text.empty() && !name.empty()) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        bool asks = std::strchr("ADJMOQSUZ", letter) != nullptr;
        // For C and R the text has to begin with the same letter: "R5" with "RMOD" gives "RMOD",
        // but with "10k" it gives an empty string unless the code is "x".
        asks = asks || (letter == 'C' && text[0] == 'C') || (letter == 'R' && text[0] == 'R');
        asks = asks || letter == 'W' || letter == 'X';
        if (asks)
            return firstLine;
    }
    if (code == "x")
        return firstLine;
    return {};
}

bool COldSymbol::GetWire(std::size_t index, Point32& position, Point32& vector) const
{
    if (index >= m_wires.size() || !m_wires[index])
        return false;
    // Written before the shapes are checked, so after a result of false the position may have
    // changed and must not be used.
    position = m_wirePositions[index];
    const CEditSymbol& wire = *m_wires[index];
    if (wire.m_shapes.empty())
        return false;
    // One shape that is neither a line nor a polyline rejects the whole wire.
    for (const auto& s : wire.m_shapes)
        if (!platform::objectCast<CShapeLine>(s.get()) && !platform::objectCast<CShapePolyLn>(s.get()))
            return false;
    // The vector comes from the last shape only: the extent of a line, or the second vertex of a
    // polyline, which is relative to its origin and so gives the first segment.
    const CDravShape* last = wire.m_shapes.back().get();
    if (const auto* line = platform::objectCast<CShapeLine>(last))
        vector = {line->m_dx, line->m_dy};
    else if (const auto* poly = platform::objectCast<CShapePolyLn>(last); poly && poly->m_vertices.size() >= 2)
        vector = poly->m_vertices[1];
    else
        return false;
    return true;
}

int COldSymbol::MatchOrientation(const std::string& code, const CDravSymbol* library, CDravSymbol& converted)
{
    if (code == "a" || !library)
        return 0;
    // Tries the four rotations, then mirrors after the fifth comparison and tries the four
    // mirrored ones. Steps 6 and 8, mirrored with one and with three turns, are returned as 8 and
    // 6.
    for (int i = 0; i <= 8; ++i) {
        // converted is turned in place: after a match it stays in the matching orientation, and
        // after -1 it stays mirrored, so the caller cannot count on its first orientation.
        if (library->IsEqual(converted))
            return i == 6 ? 8 : i == 8 ? 6 : i;
        if (i == 4)
            converted.Mirror();
        else
            converted.Rotate90();
    }
    return -1;
}

void COldSymbol::PlacePinLabels(CEditSymbol& symbol)
{
    symbol.ArrangePinLabels();
}

} // namespace symbols
