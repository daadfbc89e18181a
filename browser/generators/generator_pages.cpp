/*
 * Routes the sheet's work to its six pages: a position picks the page that loads a text, while the
 * end code, a template number, picks the page whose text is returned.
 */
#include "browser/generators/generator_pages.h"

namespace browser::generators {

ParameterPage* GeneratorPages::ParameterPageAt(int position)
{
    switch (position) {
    case 0: return &pulse;
    case 1: return &sin;
    case 2: return &sffm;
    case 3: return &exp;
    default: return nullptr;
    }
}

void GeneratorPages::LoadWaveformText(int position, const std::string& text)
{
    if (ParameterPage* page = ParameterPageAt(position))
        page->LoadWaveformText(text);
    else if (position == kPwlPosition)
        pwl.LoadWaveformText(text);
    else if (position == kFilePosition)
        file.LoadWaveformText(text);
}

std::string GeneratorPages::PageText(int endCode) const
{
    // This returns the stored text, so the page's BuildOutputText must have run first.
    for (const ParameterPage* page : {&pulse, &sin, &sffm, &exp})
        if (endCode == page->spec().templateId)
            return page->outputText();
    if (endCode == kPwlTemplate)
        return pwl.outputText;
    if (endCode == kFileTemplate)
        return file.path;
    return {};
}

int TemplateAt(int position)
{
    // The order follows the positions, and the first four numbers must equal the pages'
    // templateId.
    static constexpr int kTemplates[kPageCount] = {142, 106, 144, 145, kPwlTemplate, kFileTemplate};
    return position >= 0 && position < kPageCount ? kTemplates[position] : 0;
}

} // namespace browser::generators
