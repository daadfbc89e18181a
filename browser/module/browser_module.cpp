// The entry points of the browser library: the object factory that the
// class registry's loader calls, registration of the server class under
// both names the editor may ask for, and the unload query.
#include "browser/automation/part_browser.h"
#include "browser/codemodels/ui/code_model_dialogs.h"
#include "browser/generators/ui/generator_part_sheets.h"
#include "browser/netlist/spice_doc.h"
#include "browser/pages/part_catalog.h"
#include "browser/pages/ui/property_pages.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/part_index.h"
#include "browser/sheet/ui/part_sheet_service.h"
#include "browser/ui/widget_browser_ui.h"

#include "platform/automation.h"
#include "platform/registry.h"

#include <new>
#include <string_view>

namespace {

constexpr const char* kLibraryFileName = "libbrowser.so";

} // namespace

// A new browser object for the class id, owned by the caller; nullptr for
// another class or when memory runs out.
extern "C" __attribute__((visibility("default"))) platform::Dispatch* KorvalenCreateObject(const char* clsid)
{
    if (!clsid || !platform::sameClassId(clsid, browser::kBrowserClsid))
        return nullptr;
    // The library's documents show their windows with widgets when the
    // program that loaded it has them.
    static browser::WidgetBrowserUi widgetUi;
    browser::LibraryApp().SetUi(&widgetUi);
    // The code models' parameter plug-ins edit with their dialogs.
    static const bool pluginsRegistered = (browser::codemodels::RegisterInstalledCodeModelPlugins(), true);
    (void)pluginsRegistered;
    // Its parts' property sheets too, placed where the last one was left;
    // the Label page and a source's waveform pages open their topics of the
    // library's help.
    const auto showHelp = [](int topic) {
        browser::LibraryApp().ui().ShowContextHelp(
            browser::InstallDirectory() + std::string(browser::help::kBrowserHelpFile), topic);
    };
    static browser::generators::GeneratorPartSheets partSheets(browser::LibraryApp().sheetPlacements, showHelp);
    partSheets.pageHelp = showHelp;
    partSheets.propertyHelp = [](browser::Part& part) {
        if (auto* doc = dynamic_cast<browser::SpiceDoc*>(part.document))
            doc->ShowPartHelp(part);
    };
    // The tolerance page's "Tolerance" edits the drawing's definitions.
    partSheets.toleranceDefinitions = [](browser::Part& part) {
        if (auto* doc = dynamic_cast<browser::SpiceDoc*>(part.document))
            doc->ui().RunDialog(*doc, browser::WidgetBrowserUi::kToleranceDefinitionsDialog, -1);
    };
    browser::LibraryApp().partSheets = &partSheets;
    // The Part / Model, tolerance and failure pages join the Label page; the
    // Part / Model page reads the install root's part catalogue.
    static browser::pages::InstalledPartCatalog catalog;
    browser::pages::InstallPropertyPages(
        partSheets, &catalog, [](browser::Part& part, const browser::pages::PartModelRules::ReplaceChoice& c) {
            auto* doc = dynamic_cast<browser::PartBrowser*>(part.document);
            return doc && doc->ReplaceWithNewPart(part, {c.entry, c.symbolReference, c.library, c.partName});
        });
    try {
        return new browser::PartBrowser(browser::LibraryApp());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes the class keys of "QeBrowse" and of "QeBrowser", the name the
// schematic editor asks for; always 0.
extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    platform::registerServerClass(browser::kBrowserProgId, browser::kBrowserClsid, kLibraryFileName);
    platform::registerServerClass(browser::kBrowserEditorProgId, browser::kBrowserClsid, kLibraryFileName);
    return 0;
}

// 0 when no browser object is alive (the library may go), 1 otherwise.
extern "C" __attribute__((visibility("default"))) int DllCanUnloadNow()
{
    return browser::LibraryApp().liveObjects == 0 ? 0 : 1;
}
