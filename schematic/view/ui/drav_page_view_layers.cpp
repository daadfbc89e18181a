// The page view's layer and configuration commands: the "Layers" and
// "Configurations" dialogs, "Move to Layer", the configurations menu, the
// item menu's layers and "Node Names". The rules are in schematic/dialogs/
// (layer_dialogs.h, configuration_dialogs.h); this file opens their windows
// and tells the drawing's views and frame what changed.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/qt_text.h"
#include "schematic/dialogs/configuration_dialogs.h"
#include "schematic/dialogs/ui/configuration_windows.h"
#include "schematic/dialogs/ui/layer_windows.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"

#include <QAction>
#include <QMenu>

namespace schematic {

namespace {

enum LayerCommand : int {
    kNodeNames = 32781,
    kLayersDialog = 32900,
    kConfigurationsDialog = 32901,
    kMoveToLayer = 33027,
    // Not a command this view handles: EditConfigurations sends it to the drawing.
    kMakeSubdrawing = 33075,
};

bool IsConfigurationMenuCommand(int id)
{
    // Both ends of the range belong to it, as in IsContextLayerCommand.
    return id >= kFirstConfigurationCommand && id <= kLastConfigurationCommand;
}

bool IsContextLayerCommand(int id)
{
    return id >= kFirstContextLayerCommand && id <= kLastContextLayerCommand;
}

} // namespace

bool CDravPageView::HandlesLayerCommand(int id)
{
    return id == kNodeNames || id == kLayersDialog || id == kConfigurationsDialog || id == kMoveToLayer ||
           IsConfigurationMenuCommand(id) || IsContextLayerCommand(id);
}

// The result holds enabled first, then checked.
CommandState CDravPageView::UpdateLayerCommand(int id) const
{
    const CDravPage* page = GetPage();
    if (id == kMoveToLayer)
        return {page && page->CountSelected() > 0, false};
    if (id == kNodeNames) {
        const ItemMenuFacts facts = FactsOfItem(page ? page->GetSingleSelection() : nullptr);
        return {facts.part || facts.breakoutOrBus || facts.nodeItem, false};
    }
    if (IsConfigurationMenuCommand(id)) {
        // The menu is built anew for each query, so the tick follows the drawing's present state.
        // An id in the range without an entry falls through to enabled and unchecked.
        for (const MenuChoice& choice : ConfigurationMenu(m_drawing))
            if (choice.id == id)
                return {true, choice.checked};
    }
    return {true, false};
}

void CDravPageView::OnLayerCommand(int id)
{
    CDravPage* page = GetPage();
    if (id == kLayersDialog) {
        EditLayers();
    } else if (id == kConfigurationsDialog) {
        EditConfigurations();
    } else if (id == kMoveToLayer) {
        MoveSelectionToChosenLayer();
    } else if (IsConfigurationMenuCommand(id)) {
        if (ChooseConfigurationFromMenu(m_drawing, id))
            AfterLayersChanged();
    } else if (IsContextLayerCommand(id)) {
        // The offset in the range is the layer number: kFirstContextLayerCommand + 3 moves the
        // item to layer 3.
        MoveContextItemToLayer(id - kFirstContextLayerCommand);
    } else if (id == kNodeNames && page && UpdateLayerCommand(id).enabled) {
        // There is no null test here; the enabled test above is what stands for a single selected
        // item.
        page->GetSingleSelection()->RenameNode(*this);
        InvalidateAll();
    }
}

// True means the dialog was accepted. runLayerDialog, when set, takes the place of the modal exec.
bool CDravPageView::RunLayerDialog(QDialog& dialog)
{
    if (runLayerDialog)
        return runLayerDialog(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// Redraws the drawing's views and this one, then tells the frame. It does not set the modified
// flag; EditLayers and EditConfigurations do that before calling it.
void CDravPageView::AfterLayersChanged()
{
    for (CDravView* view : m_drawing.Views())
        view->InvalidateAll();
    InvalidateAll();
    if (onLayersChanged)
        onLayersChanged();
}

void CDravPageView::EditLayers()
{
    CLayersDlg dialog(m_drawing, this);
    if (!RunLayerDialog(dialog))
        return;
    m_drawing.SetModifiedFlag();
    AfterLayersChanged();
}

void CDravPageView::EditConfigurations()
{
    CConfigurationsDlg dialog(m_drawing, this);
    if (!RunLayerDialog(dialog))
        return;
    // Unlike the layers dialog, an accepted dialog marks the drawing modified only if its form
    // says so, but the views are refreshed either way.
    if (dialog.Form().Modified())
        m_drawing.SetModifiedFlag();
    AfterLayersChanged();
    // Runs last, once the flag is set and the views know the new configuration.
    if (dialog.Form().MakeSubdrawingWanted())
        m_drawing.OnCommand(kMakeSubdrawing);
}

void CDravPageView::MoveSelectionToChosenLayer()
{
    CDravPage* page = GetPage();
    if (!page || page->CountSelected() == 0)
        return;
    CMoveToLayerDlg dialog(m_drawing, this);
    // An empty layer name is treated like Cancel.
    if (!RunLayerDialog(dialog) || dialog.ChosenLayer().empty())
        return;
    if (MoveSelectionToNamedLayer(m_drawing, *page, dialog.ChosenLayer()))
        AfterLayersChanged();
}

void CDravPageView::MoveContextItemToLayer(std::int32_t layer)
{
    CDravPage* page = GetPage();
    CDravDrwgItem* item = ContextItem();
    if (!page || !item)
        return;
    // MoveSelectionToLayer works on the page's selection, so an unselected item is selected just
    // for the call and its old state is put back afterwards.
    const bool wasSelected = item->m_selected;
    if (!wasSelected)
        item->SetSelect(true);
    page->MoveSelectionToLayer(layer);
    if (!wasSelected)
        item->SetSelect(false);
    AfterLayersChanged();
}

// The submenu is found by its exact text, so renaming that entry in the menu means changing the
// string here too.
void CDravPageView::FillContextLayerMenu(QMenu& menu, CDravDrwgItem* item)
{
    for (QAction* action : menu.actions()) {
        QMenu* sub = action->menu();
        if (!sub || action->text() != QStringLiteral("Move Item to Layer"))
            continue;
        // Without this, the entries would pile up each time the menu is filled.
        sub->clear();
        // -1 stands for no item, or an item without a layer.
        const std::int32_t itemLayer = item && item->m_layer ? item->m_layer->m_number : -1;
        for (const MenuChoice& choice : ContextLayerMenu(m_drawing, itemLayer)) {
            QAction* entry = sub->addAction(platform::toQString(choice.text));
            entry->setData(choice.id);
            entry->setEnabled(item != nullptr);
            // Without an item the layers are still listed, but greyed.
            entry->setCheckable(choice.checked);
            // Qt shows a tick only on a checkable action, so just the choice that arrives checked
            // is made checkable.
            entry->setChecked(choice.checked);
        }
        sub->setEnabled(!sub->isEmpty());
    }
}

} // namespace schematic
