// CSymbolDoc::BuildBoxSymbol: the document emptied and a box symbol built in
// its place, from port names or from the wizard's description.
#include "schematic/symedit/symbol_doc.h"

namespace symedit {

bool CSymbolDoc::BuildBoxSymbol(const std::vector<std::string>& names, bool automatic)
{
    const bool hasItems = !m_symbol.m_shapes.empty() || !m_symbol.m_pins.empty();
    if (m_host && hasItems && !SaveModifiedPrompt(false))
        return false;
    m_streamName.clear();
    m_title = kDefaultSymbolTitle;
    // The box is made for whatever the editor was opened for: a subdrawing
    // keeps its required pins, a part its symbol to replace.
    const symbols::CDravSymbol* source = m_sourceSymbol;
    const bool editsDrawingPart = m_editsDrawingPart;
    const int requiredPins = m_requiredPins;
    OnNewDocument();
    m_sourceSymbol = source;
    m_editsDrawingPart = editsDrawingPart;
    m_requiredPins = requiredPins;
    std::optional<symbols::BoxSymbolDescription> box;
    if (automatic) {
        box = symbols::AutomaticBoxDescription(names);
        m_requiredPins = static_cast<int>(names.size());
    } else if (m_host) {
        box = m_host->RunSymbolWizard(names);
    }
    if (!box)
        return false;
    const symbols::BoxGeometry geometry = symbols::BoxGeometryOf(*box);
    if (!symbols::BuildBoxSymbol(m_symbol, *box))
        return false;
    SetPageSize(geometry.pageWidth, geometry.pageHeight);
    // The build is not an edit the user can undo.
    m_symbol.ClearUndoRedo();
    if (m_host) {
        m_host->FitToPage();
        m_keepModified = true;
        SetModifiedFlag(true);
    }
    return true;
}

} // namespace symedit
