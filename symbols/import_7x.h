// COldSymbol: the editor's reader of 7.x symbols, symbol libraries and
// drawings. The 7.x entry format: an optional 96-byte library header, then
// entries of a 53-byte header (code at bytes 8-9, name from byte 12), a
// 16-bit body length, the body's typed records (coordinates signed 16-bit in
// 0.01 inch, y down), one text block per text record, and 32-byte extension
// blocks. Files end with "DWG".
//
// Every read is bounded by the data: a short or malformed file ends the
// reading where the data end, never beyond.
#pragma once

#include "platform/byte_stream.h"
#include "platform/runtime_class.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_bitmap.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace symbols {

// The set-up server as the drawing conversion hands it the control text.
class COldControlsClient {
public:
    virtual ~COldControlsClient() = default;
    virtual void SetConfiguration(const std::string& name) = 0;
    virtual void SetEditControlsText(const std::string& name, const std::string& text) = 0;
};

class COldSymbol : public platform::Object {
    KORVALEN_DECLARE_SERIAL(COldSymbol)
public:
    // Files larger than this are not 7.x files.
    static constexpr std::size_t kMaxFileSize = 64u << 20;
    static constexpr std::size_t kHeaderSize = 53;
    static constexpr std::size_t kLibraryHeaderSize = 96;
    static constexpr std::size_t kMaxNodes = 1024;

    COldSymbol();
    ~COldSymbol() override;

    static std::int32_t ConvertX(std::int32_t v) { return OldToX(v); }
    static std::int32_t ConvertY(std::int32_t v) { return OldToY(v); }

    void SetNamePrefix(const std::string& prefix);
    const std::string& NamePrefix() const { return m_prefix; }
    // TRUE when the stream is at least as long as the text and ends with it;
    // the position returns to the start.
    static bool FileEndsWith(platform::ByteStream& file, const std::string& text);
    // TRUE when the file can be opened and its last three bytes are "DWG".
    static bool IsOldFormatFile(const std::string& path);

    // Imports the entries whose code matches the name prefix into the edited
    // symbol. FALSE when the file cannot be opened (after a message) or does
    // not end in "DWG".
    bool ReadLibrarySymbol(const std::string& path, CEditSymbol& symbol);
    // The same over the file's bytes; path decides whether ".lib" is in the name.
    bool ReadLibrarySymbolBytes(const std::vector<std::uint8_t>& file, const std::string& path, CEditSymbol& symbol);
    // Reads an old symbol library: one new edit symbol per entry, stored in
    // the map under the entry's code (a later entry of the same code replaces
    // the earlier one); an entry whose code starts with a byte of 128 or more
    // ends the library, a record type above 12 ends it and drops that entry's
    // symbol. FALSE after a message when the file cannot be opened.
    bool ReadOldLibrary(const std::string& path, std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols);
    void ReadOldLibraryBytes(const std::vector<std::uint8_t>& file,
                             std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols);
    // Moves the imported items to the target (0.01 mm) and sets the markers.
    static void PlaceShapes(CEditSymbol& symbol, Point32 target, CSymbolEditHost* view);
    // A .bmp file as a bitmap shape added to the symbol; null after a message.
    CShapeBitmap* LoadBitmapFile(const std::string& path, CEditSymbol& symbol, std::int32_t x, std::int32_t y);

    // The drawing's ".cir" and ".cnt" control text handed to the set-up server.
    bool ReadControlFiles(const std::string& drawingPath, COldControlsClient* client);
    // Reads a 7.x drawing into this object's maps and the caller's map of
    // part name to symbol. Labels are named Label1, Label2, ... after the
    // labelsNamed before them, a count the caller keeps over the program's
    // run.
    bool ConvertDrawing(const std::string& path, std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols,
                        COldControlsClient* client, int& labelsNamed);
    bool ConvertDrawingBytes(const std::vector<std::uint8_t>& file,
                             std::map<std::string, std::unique_ptr<CEditSymbol>>& symbols, int& labelsNamed);

    // Lookups for the drawing's conversion.
    std::string LookupString(const std::string& name) const;
    int LookupDigitCode(const std::string& name) const;
    // (0, 0) for a name that has no placement.
    Point32 LookupPoint(const std::string& name) const;
    // -1 for a name or index beyond the table.
    std::int32_t LookupIntAt(const std::string& name, std::size_t index) const;
    std::string GetPartValueText(const std::string& name) const;
    std::size_t GetWireCount() const { return m_wires.size(); }
    bool GetWire(std::size_t index, Point32& position, Point32& vector) const;
    const std::vector<Point32>& Grounds() const { return m_grounds; }
    const std::map<std::string, std::string>& Attributes() const { return m_attributes; }
    const std::string& ControlText() const { return m_controlText; }

    // The orientation code in which the library symbol equals the converted
    // one (which is turned while trying); 0 for labels or without a library
    // symbol; -1 when none matches.
    static int MatchOrientation(const std::string& code, const CDravSymbol* library, CDravSymbol& converted);
    static void PlacePinLabels(CEditSymbol& symbol);

    // The text between the line holding the upper-cased base name and "*DRAVMONT".
    static std::string ReadNetlistControlText(const std::string& text, const std::string& baseName);

private:
    // Who reads the records: the symbol import (one symbol over the whole
    // file), the library reader (one symbol per entry) or the drawing's
    // conversion.
    enum class ReadKind { Symbol, Library, Drawing };
    struct Entry;
    struct Reader;
    class RecordImport;
    // Reads one entry's records into the symbol; false when a record type
    // above 12 ends the file.
    bool ReadRecords(Reader& in, const std::vector<std::uint8_t>& body, CEditSymbol& symbol, ReadKind kind,
                     Entry& entry);
    // The next entry of a symbol file or library: its code (up to two
    // characters), its body (the length corrected as the format says) and
    // whether extension blocks follow the text blocks. FALSE at the end: fewer
    // than 53 bytes left, or a code starting with a byte of 128 or more.
    bool TakeEntry(Reader& in, std::string& code, std::vector<std::uint8_t>& body, bool& extended);
    bool Keeps(const std::string& code) const;

    std::string m_fileName;
    std::array<std::uint8_t, kHeaderSize> m_header{};
    std::string m_prefix;
    std::array<std::uint8_t, kLibraryHeaderSize> m_libraryHeader{};
    std::string m_controlText;
    std::map<std::string, Point32> m_positions;
    std::map<std::string, std::string> m_codes;
    std::vector<std::unique_ptr<CEditSymbol>> m_wires;
    std::vector<Point32> m_wirePositions;
    std::vector<Point32> m_grounds;
    std::map<std::string, std::vector<std::int32_t>> m_pinNodes;
    std::map<std::string, std::string> m_attributes;
};

} // namespace symbols
