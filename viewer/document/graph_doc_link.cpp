// The document's launcher commands and its two display-preference dialogs.
#include "viewer/document/graph_doc.h"
#include "viewer/document/suite_link.h"
#include "viewer/document/viewer_program.h"

namespace graphdoc {

namespace {

// Every open document shows the program-wide preferences anew.
void update_all_views(ViewerProgram& program)
{
    for (CTrovaDoc* document : program.Documents())
        program.Shell().UpdateViews(*document);
}

} // namespace

bool CTrovaDoc::IsLauncherCommandEnabled(int id) const
{
    const SuiteLink* link = program_.Shell().GetSuiteLink();
    // Without a link to the suite, each launcher command reads as disabled.
    return link && link->LauncherCommandEnabled(id);
}

void CTrovaDoc::OnLauncherCommand(int id)
{
    if (SuiteLink* link = program_.Shell().GetSuiteLink())
        link->RunLauncherCommand(id);
}

void CTrovaDoc::OnSignificantDigits()
{
    GraphPreferences& preferences = program_.Preferences();
    // The dialog works on copies, so cancelling leaves the preferences as they were.
    int calc = preferences.Values().calc_digits;
    int legend = preferences.Values().legend_digits;
    if (!program_.Shell().AskSignificantDigits(calc, legend))
        return;
    const DigitsChange change = preferences.SetSignificantDigits(calc, legend);
    // The two settings show in different places: legend digits need a redraw of every open
    // document, calculation digits only a refresh of the cursor values.
    if (change.legend)
        update_all_views(program_);
    if (change.calc)
        program_.Shell().CursorValuesChanged();
}

void CTrovaDoc::OnMaxScales()
{
    int scales = Preferences().Values().max_scales;
    // An unchanged answer is treated like a cancel, which spares redrawing all documents. The new
    // value must be stored before the views update, or they would draw with the old one.
    if (!program_.Shell().AskMaxScales(scales) || scales == Preferences().Values().max_scales)
        return;
    program_.Preferences().Edit().max_scales = scales;
    update_all_views(program_);
}

} // namespace graphdoc
