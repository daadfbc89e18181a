// The document's launcher commands and its two display-preference dialogs.
#include "viewer/document/graph_doc.h"
#include "viewer/document/suite_link.h"
#include "viewer/document/viewer_program.h"

namespace graphdoc {

namespace {

// Every open document shows the program-wide preferences anew.
void UpdateAllViews(ViewerProgram& program)
{
    for (CTrovaDoc* document : program.documents())
        program.shell().update_views(*document);
}

} // namespace

bool CTrovaDoc::IsLauncherCommandEnabled(int id) const
{
    const SuiteLink* link = program_.shell().suite_link();
    return link && link->LauncherCommandEnabled(id);
}

void CTrovaDoc::OnLauncherCommand(int id)
{
    if (SuiteLink* link = program_.shell().suite_link())
        link->RunLauncherCommand(id);
}

void CTrovaDoc::OnSignificantDigits()
{
    GraphPreferences& preferences = program_.preferences();
    int calc = preferences.values().calc_digits;
    int legend = preferences.values().legend_digits;
    if (!program_.shell().ask_significant_digits(calc, legend))
        return;
    const DigitsChange change = preferences.SetSignificantDigits(calc, legend);
    if (change.legend)
        UpdateAllViews(program_);
    if (change.calc)
        program_.shell().cursor_values_changed();
}

void CTrovaDoc::OnMaxScales()
{
    int scales = preferences().values().max_scales;
    if (!program_.shell().ask_max_scales(scales) || scales == preferences().values().max_scales)
        return;
    program_.preferences().edit().max_scales = scales;
    UpdateAllViews(program_);
}

} // namespace graphdoc
