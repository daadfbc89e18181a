// CDravConfig: a named view of a drawing's circuit that says which layers
// take part, with its own connection map and an optional subdrawing symbol
// stored in a stream of its own.
#pragma once

#include "platform/runtime_class.h"
#include "schematic/model/connection_map.h"
#include "symbols/symbol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Storage;
}

namespace schematic {

class CDravDrawing;

class CDravConfig : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravConfig)
public:
    CDravConfig();
    // A copy: same number, flags, map contact by contact; the subdrawing
    // symbol is shared with the source (see m_subdrawing).
    CDravConfig(const CDravConfig& other);
    CDravConfig& operator=(const CDravConfig&) = delete;
    ~CDravConfig() override;

    // Takes the drawing's configuration counter as its number.
    static std::unique_ptr<CDravConfig> ConstructNamed(CDravDrawing* drawing, const std::string& name);

    void serialize(platform::Archive& ar) override;

    bool IncludesLayer(std::int32_t layer) const
    {
        return layer >= 0 && static_cast<std::size_t>(layer) < m_layers.size() && m_layers[layer] != 0;
    }
    void SetLayer(std::int32_t layer, bool include);
    std::int32_t GetFirstLayer() const;
    void SetSubdrawing(const std::string& name, std::unique_ptr<symbols::CDravSymbol> symbol);
    symbols::CDravSymbol* GetSubdrawingSymbol() const { return m_subdrawing.get(); }

    bool SaveSubdrawing(platform::Storage& storage);
    symbols::CDravSymbol* LoadSubdrawing(platform::Storage& storage);
    bool DeleteSubdrawingStreams(platform::Storage& storage);
    bool RenameSubdrawing(platform::Storage& storage, const std::string& newName);

    CDravDrawing* m_drawing = nullptr;
    std::string m_name;
    std::int32_t m_number = -1;
    std::vector<std::uint32_t> m_layers;
    std::string m_subdrawingName;
    // Shared between a configuration and its copies: the symbol is freed
    // when the last holder goes, never twice.
    std::shared_ptr<symbols::CDravSymbol> m_subdrawing;
    ConnectionMap m_map;
};

} // namespace schematic
