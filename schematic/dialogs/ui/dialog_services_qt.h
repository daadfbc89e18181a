#pragma once
// The editing dialogs the drawing model asks for (node names, continuations,
// buses, characteristics, list picks), answered by the editor's windows over
// the window the caller gives.
#include "schematic/model/editor_services.h"

#include <functional>

class QWidget;

namespace schematic {

class QtDialogServices : public DialogServices {
public:
    // parent: the window the dialogs open over (may answer null).
    explicit QtDialogServices(std::function<QWidget*()> parent) : m_parent(std::move(parent)) {}

    int NodeName(const CDravDrawing& drawing, int node, std::string& name, bool& hide, bool showCheck) override;
    int ContinuationName(const CDravDrawing& drawing, int dialogId, int& node, std::string& name, bool ground,
                         bool keepName) override;
    int PartNodeNames(const CDravDrawing& drawing, const std::vector<std::int32_t>& pinNodes,
                      std::vector<std::string>& names, std::vector<std::int32_t>& hidden) override;
    BusDialogResult BusProperties(CDravBus& bus, bool breakoutWanted, CDravBreakout* breakout) override;
    int ListPick(const std::vector<std::string>& lines) override;
    int Characteristics(const char* which, const ItemChars& inherited, ItemChars& edited) override;

private:
    QWidget* Parent() const { return m_parent ? m_parent() : nullptr; }
    std::function<QWidget*()> m_parent;
};

} // namespace schematic
