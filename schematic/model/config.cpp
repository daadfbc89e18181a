/*
 * Maintains a configuration's layer flags, its archived form and the separate stream that holds
 * its subdrawing symbol. serialize stores only the subdrawing's name, not the symbol.
 * SaveSubdrawing writes the symbol to a stream called after that name, and LoadSubdrawing reads it
 * back on demand and keeps it in m_subdrawing. The name must therefore be in place, from serialize
 * or SetSubdrawing, before a stream can be found. Deleting and renaming touch the storage first
 * and the name afterwards, so a failure leaves the name unchanged.
 */
#include "schematic/model/config.h"

#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "symbols/versioned_archive.h"

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravConfig, platform::Object, 0)

CDravConfig::CDravConfig() = default;

CDravConfig::CDravConfig(const CDravConfig& other)
    : platform::Object(other), m_drawing(other.m_drawing), m_name(other.m_name), m_number(other.m_number),
      m_layers(other.m_layers), m_subdrawingName(other.m_subdrawingName), m_subdrawing(other.m_subdrawing),
      m_map(other.m_map)
{
}

CDravConfig::~CDravConfig() = default;

std::unique_ptr<CDravConfig> CDravConfig::ConstructNamed(CDravDrawing* drawing, const std::string& name)
{
    auto c = std::make_unique<CDravConfig>();
    c->m_drawing = drawing;
    c->m_name = name;
    // The number is the counter's value before the increment: a counter at 7 gives 7 and moves on
    // to 8. Without a drawing the number stays -1 and there are no layer flags.
    if (drawing)
        c->m_number = drawing->ConfigCounter()++;
    if (drawing)
        c->m_layers.assign(drawing->LayerNames().size(), 0);
    return c;
}

void CDravConfig::SetLayer(std::int32_t layer, bool include)
{
    if (layer < 0)
        return;
    // Layers past the end are added as excluded: with two flags, setting layer 5 grows the list to
    // six and leaves 2 to 4 at zero.
    if (static_cast<std::size_t>(layer) >= m_layers.size())
        m_layers.resize(static_cast<std::size_t>(layer) + 1, 0);
    m_layers[static_cast<std::size_t>(layer)] = include ? 1 : 0;
}

std::int32_t CDravConfig::GetFirstLayer() const
{
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i])
            return static_cast<std::int32_t>(i);
    return -1;
}

void CDravConfig::SetSubdrawing(const std::string& name, std::unique_ptr<symbols::CDravSymbol> symbol)
{
    m_subdrawingName = name;
    // Replaces only this holder's reference; copies that share the previous symbol keep it alive.
    m_subdrawing = std::move(symbol);
}

void CDravConfig::serialize(platform::Archive& ar)
{
    // The version decides which fields exist, and both directions must use the same thresholds and
    // order. Version 8, for instance, carries the subdrawing name but no map. When loading older
    // data, the absent fields keep their current values.
    const std::int32_t v = symbols::archiveVersion(ar);
    if (ar.isStoring()) {
        ar.writeCount(m_layers.size());
        for (std::uint32_t w : m_layers)
            ar << w;
        if (v > 10)
            m_map.Serialize(ar);
        ar << static_cast<const platform::Object*>(m_drawing) << m_name << m_number;
        if (v > 5)
            ar << m_subdrawingName;
        return;
    }
    const std::uint32_t n = ar.readCheckedCount(4);
    m_layers.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        ar >> m_layers[i];
    if (v > 10)
        m_map.Serialize(ar);
    m_drawing = ar.readObjectAs<CDravDrawing>();
    ar >> m_name >> m_number;
    if (v > 5)
        ar >> m_subdrawingName;
}

namespace {
// Applies to the complete stream name. The suffix takes 7 characters, which leaves 248 for the
// subdrawing name.
constexpr std::size_t kMaxStreamName = 255;
std::string StreamName(const std::string& name, const char* suffix)
{
    return name + suffix;
}
} // namespace

bool CDravConfig::SaveSubdrawing(platform::Storage& storage)
{
    // Having no subdrawing counts as success, and the storage is still committed.
    if (m_subdrawingName.empty()) {
        storage.commit();
        return true;
    }
    const std::string name = StreamName(m_subdrawingName, ".SUBDWG");
    std::unique_ptr<platform::ByteStream> stream;
    // The length is tested first, so an overlong name never reaches the storage. Negative results
    // mean failure.
    if (name.size() > kMaxStreamName ||
        storage.createStream(name, platform::STGM_CREATE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_READWRITE,
                             stream) < 0 ||
        !stream) {
        platform::messages().show("Unable to save subcircuit data.", "", platform::mb::Ok);
        return false;
    }
    {
        // The block ends the archive's life before the stream it writes to is flushed and
        // released.
        symbols::CVersionedArchive ar(*stream, platform::Archive::Store);
        ar.transfer = 0;
        ar.version = 0;
        // LoadSubdrawing registers the drawing at the same point and then skips the two integers
        // written next; change either side only together with the other.
        ar.mapObject(m_drawing);
        ar << std::int32_t(0) << m_number;
        ar.writeObject(m_subdrawing.get());
        ar.close();
    }
    stream->flush();
    stream.reset();
    storage.commit();
    return true;
}

symbols::CDravSymbol* CDravConfig::LoadSubdrawing(platform::Storage& storage)
{
    // A symbol already in memory is returned without touching the storage. The caller gets a
    // borrowed pointer, as m_subdrawing keeps ownership.
    if (m_subdrawing || m_subdrawingName.empty())
        return m_subdrawing.get();
    const std::string name = StreamName(m_subdrawingName, ".SUBDWG");
    std::unique_ptr<platform::ByteStream> stream;
    if (name.size() > kMaxStreamName ||
        storage.openStream(name, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream) < 0 || !stream)
        return nullptr;
    try {
        symbols::CVersionedArchive ar(*stream, platform::Archive::Load);
        ar.transfer = 0;
        ar.version = -1;
        ar.mapObject(m_drawing);
        std::int32_t skip = 0;
        ar >> skip >> skip;
        // Read into a local first, so that an exception part way leaves m_subdrawing empty and a
        // later call can try again.
        std::unique_ptr<symbols::CDravSymbol> symbol = ar.readOwnedObject<symbols::CDravSymbol>();
        m_subdrawing = std::move(symbol);
    } catch (const platform::ArchiveError&) {
        platform::messages().show("Not able to read symbol.", "Dravmont Error", platform::mb::Ok);
        return nullptr;
    } catch (const platform::FileError&) {
        platform::messages().show("Not able to read symbol.", "Dravmont Error", platform::mb::Ok);
        return nullptr;
    }
    return m_subdrawing.get();
}

bool CDravConfig::DeleteSubdrawingStreams(platform::Storage& storage)
{
    if (m_subdrawingName.empty())
        return false;
    if (storage.destroyElement(StreamName(m_subdrawingName, ".SUBDWG")) < 0)
        return false;
    // The result is ignored, so a failure to remove this companion stream does not stop the
    // deletion.
    storage.destroyElement(StreamName(m_subdrawingName, ".SUBREF"));
    m_subdrawingName.clear();
    storage.commit();
    return true;
}

bool CDravConfig::RenameSubdrawing(platform::Storage& storage, const std::string& newName)
{
    if (newName == m_subdrawingName)
        return true;
    const std::string to = StreamName(newName, ".SUBDWG");
    if (to.size() > kMaxStreamName)
        return false;
    if (storage.renameElement(StreamName(m_subdrawingName, ".SUBDWG"), to) < 0)
        return false;
    // The companion stream is dropped, not renamed, and its result is ignored.
    storage.destroyElement(StreamName(m_subdrawingName, ".SUBREF"));
    m_subdrawingName = newName;
    storage.commit();
    return true;
}

} // namespace schematic
