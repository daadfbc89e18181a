// What the DSP streaming tests stand in for: the viewer's DSP values (a
// double of DspValueSource), and a browser object that knows the parts'
// kinds and "Units" properties; with helpers that put test points, parts
// and DSP script labels on a page.
#pragma once

#include "platform/automation.h"
#include "schematic/dialogs/dsp_stream.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace schematic::test {

// The viewer as the stream sees it: what it answers is set by the test,
// and the expressions it was asked for are recorded.
class FakeDspSource : public DspValueSource {
public:
    bool Usable() override { return usable; }
    bool PluginPresent() override { return plugin; }
    bool Reset() override
    {
        ++resets;
        return resetWorks;
    }
    bool IsNode(const std::string& name) override { return nodes.count(name) > 0; }
    std::optional<double> Value(const std::string& expression) override
    {
        asked.push_back(expression);
        const auto it = values.find(expression);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }

    bool usable = true;
    bool plugin = true;
    bool resetWorks = true;
    int resets = 0;
    std::set<std::string> nodes;
    std::map<std::string, double> values;
    std::vector<std::string> asked;
};

// A browser object that knows each part's key letter and its properties.
class DspBrowser : public platform::Dispatch {
public:
    struct Part {
        char key = 'Y';
        std::vector<std::pair<std::string, std::string>> properties;
    };
    const platform::DispatchTable& dispatchTable() const override { return m_table; }
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        using platform::Variant;
        if (id != 31 && id != 32 && id != 33 && id != 62)
            return {};
        const auto it = parts.find(args.at(0).toInt());
        if (it == parts.end())
            return {};
        const auto& props = it->second.properties;
        const auto property = [&] { return static_cast<std::size_t>(args.at(1).toInt()); };
        switch (id) {
        case 31: { // GetNextProperty: -1 when none is left
            const int next = args.at(1).toInt() + 1;
            return Variant::fromInt(next < static_cast<int>(props.size()) ? next : -1);
        }
        case 32: return Variant::fromString(props.at(property()).first);  // getPropertyName
        case 33: return Variant::fromString(props.at(property()).second); // GetPropertyValue
        case 62: return Variant::fromInt(it->second.key);                 // GetPartKey
        default: return {};
        }
    }
    std::map<int, Part> parts;

private:
    platform::DispatchTable m_table;
};

// Puts items straight onto a page's current layer.
struct DspPageItems {
    CDravDrawing& drawing;
    std::shared_ptr<DspBrowser> browser;
    CDravPage& page;
    std::int32_t nextPartId = 100;

    // A part of the key letter at a point, known to the drawing by refDes,
    // with a part label and the given "Units" property (none: no property).
    CDravTestPoint* Part(const std::string& refDes, char key, Point32 at, std::optional<std::string> units = {})
    {
        CDravLayer* layer = page.CurrentLayer();
        auto item = std::make_unique<CDravTestPoint>();
        CDravTestPoint* raw = item.get();
        raw->m_x = at.x;
        raw->m_y = at.y;
        raw->m_layer = layer;
        raw->m_partId = nextPartId++;
        auto label = std::make_unique<CDravRelativeLabel>(layer, kLabelPart, raw);
        raw->m_partLabel = label.get();
        layer->AddItem(std::move(item));
        layer->AddItem(std::move(label));
        drawing.SetPartString(raw->m_partId, refDes);
        DspBrowser::Part part{key, {{"Ref Des", refDes}}};
        if (units)
            part.properties.emplace_back("Units", *units);
        browser->parts[raw->m_partId] = part;
        return raw;
    }
    // A free text label holding a DSP script.
    CDravLabel* Script(const std::string& text)
    {
        auto label = std::make_unique<CDravLabel>(page.CurrentLayer(), 0, 0, kLabelFree);
        label->SetText(text, 0);
        CDravLabel* raw = label.get();
        page.CurrentLayer()->AddItem(std::move(label));
        return raw;
    }
};

} // namespace schematic::test
