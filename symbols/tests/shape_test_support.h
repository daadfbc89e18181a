// Helpers shared by the shape tests: settings made per test, a recording
// message service, a view double, and byte builders for expected records.
#pragma once

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/recording_dc.h"
#include "symbols/drav_shape.h"
#include "symbols/symbol_services.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shapetest {

using platform::Point32;
using platform::Rect32;

// Fresh drawing settings per test, lent to the contexts a test draws on.
class ShapeTest : public ::testing::Test {
protected:
    // Lends the test's settings to the context.
    void lend(platform::DeviceContext& dc) const { dc.setDrawingSettings(&settings); }
    symbols::SymbolSettings settings;
    platform::ScopedRecordingMessages messages;
};

// Little-endian byte builder for expected streams and records.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& u16(std::uint16_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Bytes& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A new-class object tag: 0xFFFF, schema 0, name length, name.
    Bytes& newClass(const std::string& name)
    {
        u16(0xFFFF).u16(0).u16(static_cast<std::uint16_t>(name.size()));
        return str(name);
    }
    Bytes& raw(const std::vector<std::uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
};

// Writes one object through a versioned archive.
inline std::vector<std::uint8_t> storeObject(const platform::Object* obj, std::int32_t version = -1)
{
    platform::MemoryStream stream;
    {
        symbols::CVersionedArchive ar(stream, platform::Archive::Store);
        ar.version = version;
        ar.writeObject(obj);
        ar.close();
    }
    return stream.data();
}

// Reads one shape back (throws ArchiveError on bad data).
inline std::unique_ptr<symbols::CDravShape> loadShape(const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream stream(bytes);
    symbols::CVersionedArchive ar(stream, platform::Archive::Load);
    auto shape = ar.readOwnedObject<symbols::CDravShape>();
    return shape;
}

// A view that records what it is asked to invalidate.
class TestView : public symbols::CShapeView {
public:
    double zoom = 1.0;
    Point32 scroll{};
    std::vector<Rect32> invalidated;
    // The settings the view lends its own contexts (none: the defaults).
    const symbols::SymbolSettings* lent = nullptr;
    double GetZoom() const override { return zoom; }
    Point32 GetScrollPosition() const override { return scroll; }
    std::unique_ptr<platform::DeviceContext> GetClientDC() override
    {
        auto dc = std::make_unique<platform::RecordingDC>();
        dc->setDrawingSettings(lent);
        return dc;
    }
    void InvalidateDeviceRect(const Rect32& r, bool) override { invalidated.push_back(r); }
};

// The drawing calls of a log (figures and text, not state changes).
inline std::vector<std::string> figureCalls(const platform::RecordingDC& dc)
{
    static const char* const kinds[] = {"MoveTo",     "LineTo",    "Polyline",      "Polygon",
                                        "PolyBezier", "Rectangle", "RoundRect",     "Ellipse",
                                        "Arc",        "TextOut",   "TabbedTextOut", "StretchDIBits"};
    std::vector<std::string> out;
    for (const std::string& line : dc.log()) {
        const std::string name = line.substr(0, line.find(' '));
        for (const char* k : kinds)
            if (name == k)
                out.push_back(line);
    }
    return out;
}

// Every valid orientation code.
inline const std::vector<int>& orientationCodes()
{
    static const std::vector<int> codes{0, 1, 2, 3, 5, 6, 7, 8};
    return codes;
}

} // namespace shapetest
