/*
 * Runs the waveform sheet from a page set and turns its end code into the chosen page's text. The
 * waveform text is loaded into the models first, then widgets are made over those models, shown in
 * one modal sheet and released after it. A source keeps its page set between runs, while another
 * part gets one that lasts for a single run.
 */
#include "browser/generators/ui/generator_sheet.h"

#include "browser/generators/ui/file_page_widget.h"
#include "browser/generators/ui/parameter_page_widget.h"
#include "browser/generators/ui/pwl_page_widget.h"
#include "browser/parts/source.h"
#include "browser/parts/spice_text.h"

#include <QTimer>

#include <memory>
#include <vector>

namespace browser::generators {

namespace {

// The PULSE page is also where a source without waveform opens: only a text
// that names PULSE is loaded there.
bool LoadsInto(int activePage, const std::string& text)
{
    if (activePage != 0)
        return true;
    // Just the first token counts, in any case: "pulse 0 5" is loaded into the PULSE page, "SIN 0
    // 1" is not.
    const char* cursor = text.c_str();
    std::string keyword;
    ReadNetlistToken(cursor, keyword);
    return StrEqualNoCase(keyword.c_str(), "PULSE");
}

// The order made here is the page position used by the titles and by activePage, so the three must
// change together. The pages borrow their models from the page set, which must outlive them.
std::vector<std::unique_ptr<GeneratorPageBase>> MakePages(GeneratorPages& pages, const HelpFunction& help)
{
    std::vector<std::unique_ptr<GeneratorPageBase>> made;
    for (int position = 0; position < kPwlPosition; ++position)
        made.push_back(std::make_unique<ParameterPageWidget>(*pages.ParameterPageAt(position), help));
    made.push_back(std::make_unique<PwlPageWidget>(pages.pwl, help));
    made.push_back(std::make_unique<FilePageWidget>(pages.file, help));
    return made;
}

} // namespace

const char* GeneratorPageTitle(int position)
{
    static constexpr const char* kTitles[kPageCount] = {"PULSE", "SIN", "SFFM", "EXP", "PWL", "File"};
    return position >= 0 && position < kPageCount ? kTitles[position] : "";
}

int RunGeneratorSheet(GeneratorPages& pages, int activePage, const std::string& generatorText, std::string& pageText,
                      SheetPlacement* placement, const GeneratorSheetHooks& hooks)
{
    // A position outside the six pages opens PULSE, and the text is then subject to the PULSE test
    // below.
    if (activePage < 0 || activePage >= kPageCount)
        activePage = 0;
    if (LoadsInto(activePage, generatorText))
        pages.LoadWaveformText(activePage, generatorText);
    std::vector<std::unique_ptr<GeneratorPageBase>> made = MakePages(pages, hooks.help);
    int code = kSheetCancel;
    {
        CPropShhetDlog sheet(kSheetCaption, nullptr, activePage, placement);
        for (int position = 0; position < kPageCount; ++position)
            sheet.AddPage(*made[static_cast<std::size_t>(position)], GeneratorPageTitle(position));
        // The zero timer fires only once an event loop runs, which is inside the modal run. The
        // references stay valid because that run ends before this function returns.
        if (hooks.onShown)
            QTimer::singleShot(0, &sheet, [&hooks, &sheet] { hooks.onShown(sheet); });
        // The waveform pages are no part pages: the sheet runs without a
        // part, so none of them becomes the part's current page.
        code = sheet.DoModalForPart(nullptr);
    }
    // The inner block has destroyed the sheet by now, while the vector still owns the pages.
    for (auto& page : made)
        page->Release();
    pageText = pages.PageText(code);
    return code;
}

int RunGeneratorSheetForPart(Part& part, int activePage, const std::string& generatorText, std::string& pageText,
                             SheetPlacement* placement, const GeneratorSheetHooks& hooks)
{
    if (auto* source = dynamic_cast<Source*>(&part)) {
        // Made on first use and then kept, so a later opening finds the state the pages were left
        // in. The cast below relies on generatorPages holding nothing but a GeneratorPages.
        if (!source->generatorPages)
            source->generatorPages = std::make_shared<GeneratorPages>();
        auto& pages = *static_cast<GeneratorPages*>(source->generatorPages.get());
        // Set anew on each run, so the File page follows a change of the document's folder; a
        // source outside a document gets an empty one.
        pages.file.drawingFolder = source->document ? source->document->drawingFolder() : std::string();
        return RunGeneratorSheet(pages, activePage, generatorText, pageText, placement, hooks);
    }
    GeneratorPages pages;
    return RunGeneratorSheet(pages, activePage, generatorText, pageText, placement, hooks);
}

} // namespace browser::generators
