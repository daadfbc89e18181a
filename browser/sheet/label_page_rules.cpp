/*
 * Runs the page on which a part's properties, model choice and label are edited. Load copies the
 * part into two lists: params, with a row for each property, and labels, with the rows chosen for
 * the drawing. A label row finds its property through a key equal to the row number in params.
 * Cell edits stay in the lists until ApplyToPart checks them, stores them in the part and builds
 * the label text. A model choice is different: CommitChoice changes the part and the models' use
 * counts at once. The preview is netlist text made from the part.
 */
#include "browser/sheet/label_page_rules.h"

#include "browser/parts/mosfet.h"
#include "browser/parts/test_point.h"
#include "common/spice_number.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace browser {

namespace {

using platform::equalsNoCase;

// False for the two placeholder texts alone. Empty and kUnknown texts pass as given, so callers
// that may meet them test for them separately.
bool IsGiven(const std::string& value)
{
    return value != kNone && value != kRequired;
}

// A property text as a cell shows it: the default for an unset text.
std::string CellTextOf(const std::string& text, const PartPropertyEntry& row)
{
    if (text != kUnknown && text != kRowParamHeading)
        return text;
    return row.defaultText ? row.defaultText : "";
}

void ShowError(const char* text, const char* caption = "Error")
{
    platform::messages().show(text, caption, platform::mb::Ok | platform::mb::IconError);
}

// An empty list of two editable columns, "Parameter" and "Value".
EditListRules ParameterValueList(int rowsPerPage)
{
    EditListRules list;
    list.InsertColumn("Parameter", columnkind::InPlace);
    list.InsertColumn("Value", columnkind::InPlace);
    // Tab stops searching after lastColumn, and Shift+Tab enters an earlier column at rowsPerPage,
    // so both must be set before the list is used.
    list.lastColumn = 1;
    list.rowsPerPage = rowsPerPage;
    return list;
}

} // namespace

// The text put after each label entry: a line break for Tall and Split, a blank for Wide, and
// nothing for other styles, whose entries run together.
const char* LabelSeparator(int style)
{
    switch (style) {
    case labelstyle::Tall:
    case labelstyle::Split: return "\r\n";
    case labelstyle::Wide: return " ";
    default: return "";
    }
}

bool IsValidRefDes(const std::string& text)
{
    // The underscore is not in the set, so the joined names that TestPointDesignator builds can
    // pass. An empty text passes as well.
    static const char kForbidden[] = "~`@#$%^&*()-+=[]|}{;'\"/,<>?\n\t .";
    return text.find_first_of(kForbidden) == std::string::npos;
}

// Breaks a conditional expression into three lines at its first '?' and first ':', each mark
// staying at the end of its line: "a>b ? 5 : 0" gives "a>b ?", "5 :" and "0". Without both marks
// in that order, or with nothing before the '?', the text comes back unchanged.
std::string LinkedComment(const std::string& expression)
{
    const std::size_t q = expression.find('?');
    const std::size_t c = expression.find(':');
    if (q == std::string::npos || c == std::string::npos || q == 0 || q >= c)
        return expression;
    return platform::trimmedLeft(expression.substr(0, q + 1)) + "\r\n" +
           platform::trimmedLeft(expression.substr(q + 1, c - q)) + "\r\n" +
           platform::trimmedLeft(expression.substr(c + 1));
}

LabelPageRules::LabelPageRules(Part& p, PropertyPageRules& owner) : part(p), page(owner) {}

// ---- loading ----------------------------------------------------------------

void LabelPageRules::Load()
{
    LoadModelChoices();
    labelStyle = part.labelMode;
    // The parameter rows must be loaded before the label rows, which copy their names and values
    // from them.
    LoadParameterRows();
    LoadLabelRows();
    comment = part.labelComment;
    params.SetCurrentCell(StartRow(), 1);
    RefreshPreview();
}

// The row the page opens on: the value row if the part has one, else row 1, because row 0 is the
// designator. A part with a single row starts at 0.
int LabelPageRules::StartRow() const
{
    for (int i = 0; i < InstanceRows(); ++i) {
        const PartPropertyEntry& row = part.InstanceRow(i);
        if (row.name && platform::equalsNoCase(row.name, kRowValue))
            return i;
    }
    return InstanceRows() > 1 ? 1 : 0;
}

void LabelPageRules::LoadModelChoices()
{
    // These two entries stay in front, with index 0 meaning no model. Searches for model names
    // start at the third entry for that reason, and the sort below covers the names alone.
    modelChoices = {labeltext::kNoModel, labeltext::kNewModel};
    const MosFet* mosfet = dynamic_cast<const MosFet*>(&part);
    std::vector<std::string> names;
    if (CModel* models = part.Models())
        for (int i = 0; i < models->count(); ++i) {
            const Model* m = models->at(i);
            // Offers models of the part's own letter and symbol variant. A negative use count
            // marks a model no part uses, which CommitChoice also takes out of the list.
            if (!m || m->useCount < 0 || m->letter != part.letter || m->variant != part.symbolVariant)
                continue;
            if (mosfet) {
                // Keys and values run in parallel, so the position of the level's key gives its
                // text. A model with no level, or an unknown one, counts as level 1 and is offered
                // to a level 1 MOSFET.
                const auto key = std::find(m->keys.begin(), m->keys.end(), 1u);
                const std::string level =
                    key == m->keys.end() ? kUnknown : m->values[static_cast<std::size_t>(key - m->keys.begin())];
                if ((level == kUnknown ? 1 : ParseModelLevel(level)) != mosfet->modelLevel)
                    continue;
            }
            names.push_back(m->name);
        }
    std::sort(names.begin(), names.end());
    modelChoices.insert(modelChoices.end(), names.begin(), names.end());
    modelChoice = ChoiceOfPartModel();
    // StoreRows compares against this to tell whether the choice was changed to no model.
    initialModelChoice = modelChoice;
}

int LabelPageRules::ChoiceOfPartModel() const
{
    const Model* current = part.GetModel();
    const auto at =
        current ? std::find(modelChoices.begin() + 2, modelChoices.end(), current->name) : modelChoices.end();
    // A part without a model, or with one that the list leaves out, maps to entry 0.
    return at == modelChoices.end() ? 0 : static_cast<int>(at - modelChoices.begin());
}

void LabelPageRules::LoadParameterRows()
{
    params = ParameterValueList(13);
    // Row number and key are the same in params: instance rows come first, then model rows from
    // InstanceRows() up. With 7 instance rows, model row 3 is row 10. The rest of the page relies
    // on this, so no row may be skipped or sorted.
    for (int i = 0; i < InstanceRows(); ++i) {
        const PartPropertyEntry& row = part.InstanceRow(i);
        // The changed mode goes to the list alone; the part's table keeps its own. A locked row
        // takes the mode of a model's kind row, and an InstanceType row is treated as an Instance
        // row.
        const int mode = IsLockedRow(row)                  ? pmode::ModelKind
                         : row.mode == pmode::InstanceType ? pmode::Instance
                                                           : row.mode;
        params.SetCell(i, 0, row.name ? row.name : "", i, row.type, mode);
        params.SetCellText(i, 1, CellTextOf(part.GetProperty(i), row));
    }
    for (int k = 0; k < part.ModelRowCount(); ++k) {
        const PartPropertyEntry* row = part.ModelRow(k);
        const int key = InstanceRows() + k;
        params.SetCell(key, 0, row->name ? row->name : "", key, row->type, row->mode);
        params.SetCellText(key, 1, part.GetModelParamText(k));
    }
}

bool LabelPageRules::IsLockedRow(const PartPropertyEntry& row) const
{
    if (!row.name)
        return false;
    const std::string name = row.name;
    return (name == kRowValue && part.valueLocked) || (name == kRowPartNumber && part.partNumberLocked) ||
           (name == kRowType && part.typeLocked);
}

void LabelPageRules::LoadLabelRows()
{
    labels = ParameterValueList(6);
    for (std::uint32_t key : part.LabelKeys())
        if (static_cast<int>(key) < params.rowCount())
            InsertLabelRow(labels.rowCount(), static_cast<int>(key));
}

void LabelPageRules::ReloadFromPart()
{
    for (int i = 0; i < InstanceRows(); ++i) {
        const std::string& text = part.GetProperty(i);
        // An unknown property shows as kNone here, whereas loading shows the table's default.
        params.SetCellText(i, 1, text == kUnknown ? kNone : text);
    }
    ModelRowsFromPart();
    // The label rows show the reloaded values too (built as on loading).
    const int selected = labels.selectedRow;
    for (int r = 0; r < labels.rowCount(); ++r) {
        // The key is read before its row is deleted. The new row goes in at the same index, so the
        // order of the label is kept.
        const int key = labels.row(r)->itemData;
        labels.DeleteRow(r);
        InsertLabelRow(r, key);
    }
    labels.selectedRow = selected;
    ApplyToPart(false);
    if (part.document)
        part.document->RedrawPartWithSymbol(part);
}

std::string LabelPageRules::LabelRowName(int key) const
{
    // Takes instance keys only; model rows use their list name instead. An output row is cut at
    // its first blank, so one named "id drain current" appears as "id".
    const PartPropertyEntry& row = part.InstanceRow(key);
    std::string name = row.name ? row.name : "";
    const std::size_t blank = name.find(' ');
    if (row.mode == pmode::Output && blank != std::string::npos && blank > 0)
        name.resize(blank);
    return name;
}

void LabelPageRules::SplitSubcircuitName(std::string& name, std::string& value) const
{
    // A subcircuit parameter may carry its default in the name: "W=10u" becomes the name "W" and
    // the value "10u". A value already set wins, and the default is then dropped from the name
    // without being used.
    const std::size_t equals = name.find('=');
    if (!part.AsSubcircuit() || equals == std::string::npos)
        return;
    if (value == kUnknown || value == kNone)
        value = platform::trimmedLeft(name.substr(equals + 1));
    name = platform::trimmedRight(name.substr(0, equals));
}

void LabelPageRules::InsertLabelRow(int index, int key)
{
    // The pointer is into params while the insert below changes labels, so it stays valid
    // throughout.
    const EditListRules::Row* source = params.row(key);
    if (!source)
        return;
    std::string name = key < InstanceRows() ? LabelRowName(key) : source->cells[0];
    std::string value = params.CellText(key, 1);
    if (key < InstanceRows())
        SplitSubcircuitName(name, value);
    labels.SetCell(index, 0, name, key, source->typeCode, source->mode);
    labels.SetCellText(index, 1, value);
}

// ---- the in-place editors -----------------------------------------------------

bool LabelPageRules::ExchangeEditorText(std::string& text) const
{
    const int type = params.GetCurrentRowType();
    // The whole text must be an integer from 0 to 1000000. For "12a" strtol stops at the 'a', so
    // the end test refuses it.
    if (type == '3') {
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != 0 || number < 0 || number > 1000000) {
            ShowError(labeltext::kIntegerRange, "");
            return false;
        }
        return true;
    }
    if (type == ptype::Number) {
        text = platform::trimmedLeft(text, " ");
        double value = 0;
        // Text that starts with a sign or digit must parse as a SPICE number, while something like
        // "{RES}" passes unchecked. The empty test matters because strchr would find the
        // terminating null of an empty text.
        if (!text.empty() && IsGiven(text) && std::strchr("+-0123456789", text[0]) && !ParseSpiceValue(text, value)) {
            ShowError(labeltext::kInvalidSpiceValue, "");
            return false;
        }
    }
    // Row 0 holds the designator, which has stricter character rules than other text.
    if ((type == ptype::Number || type == ptype::Text) && params.selectedRow == 0 && !IsValidRefDes(text)) {
        ShowError(labeltext::kInvalidRefDes, "");
        return false;
    }
    return true;
}

void LabelPageRules::WriteCurrentCell(const std::string& text)
{
    params.SetCellText(params.currentRow, params.currentColumn, text);
    // Label rows showing the same property are updated by key, so the two lists do not drift
    // apart.
    if (const EditListRules::Row* r = params.row(params.currentRow))
        labels.SetCellTextForKey(1, text, r->itemData);
}

LabelPageRules::EditorAfter LabelPageRules::CommitTextEditor(std::string& text)
{
    // Nothing is stored unless an edit is pending and the editor has not been left. The pending
    // flag is cleared even when the text is refused, so a repeated call does not show the error
    // again.
    if (!page.editorLeft && page.editPending) {
        if (!ExchangeEditorText(text)) {
            page.editPending = false;
            return EditorAfter::Reopen;
        }
        page.editPending = false;
        // If the selection is no longer on the current row, the text is not written and the editor
        // stays open.
        if (params.selectedRow != params.currentRow)
            return EditorAfter::KeepOpen;
        const std::string old = params.CellText(params.currentRow, 1);
        const std::string now = text.empty() ? kNone : text;
        WriteCurrentCell(now);
        RefreshPreview();
        const EditListRules::Row* r = params.row(params.currentRow);
        // The footprint question follows a real change of a row whose name begins with kRowType,
        // and only for a part with a negative instanceIndex. The old text is read before the write
        // so the two can be compared.
        if (now != old && r && r->cells[0].rfind(kRowType, 0) == 0 && part.instanceIndex < 0)
            AskFootprint(now);
    }
    page.editorLeft = true;
    return EditorAfter::Hide;
}

void LabelPageRules::AskFootprint(const std::string& typeText)
{
    // With no type there is nothing to ask about, so this counts as a "no" answer.
    if (typeText.empty() || typeText == kNone) {
        multiPartNo = true;
        return;
    }
    char question[512];
    // A long type name is cut to fit, leaving room for the closing null.
    std::snprintf(question, sizeof question, labeltext::kFootprintQuestion, typeText.c_str());
    const int answer =
        platform::messages().show(question, "Footprint", platform::mb::YesNo | platform::mb::IconQuestion);
    (answer == platform::id::Yes ? multiPartYes : multiPartNo) = true;
}

LabelPageRules::EditorAfter LabelPageRules::CommitYesNo(int index)
{
    if (!page.editorLeft && page.editPending) {
        page.editPending = false;
        // Index 1 stands for "no" and any other index gives "yes".
        WriteCurrentCell(index == 1 ? "no" : "yes");
        RefreshPreview();
    }
    page.editorLeft = true;
    return EditorAfter::Hide;
}

void LabelPageRules::CommitCellEdit(std::string& text)
{
    // Unlike CommitTextEditor, this stores the text without marking the editor as left, and it
    // handles the plain text editor alone. Refused text leaves the cell as it was.
    if (params.editorType != editortype::Text || page.editorLeft || !page.editPending)
        return;
    page.editPending = false;
    if (!ExchangeEditorText(text))
        return;
    WriteCurrentCell(text.empty() ? kNone : text);
    RefreshPreview();
}

void LabelPageRules::SetCellValue(const std::string& text, int key)
{
    params.SetCellText(key, 1, text);
}

bool LabelPageRules::EditListText(int key, std::string& out) const
{
    if (!page.initialized || key < 0 || key >= params.rowCount())
        return false;
    out = params.CellText(key, 1);
    return true;
}

// ---- the model choice -----------------------------------------------------------

void LabelPageRules::ModelRowsFromPart()
{
    for (int k = 0; k < part.ModelRowCount(); ++k)
        params.SetCellText(InstanceRows() + k, 1, part.GetModelParamText(k));
}

void LabelPageRules::RefreshModelLabelRows()
{
    for (int r = 0; r < labels.rowCount(); ++r) {
        const int key = labels.row(r)->itemData;
        // Instance rows of the label are left alone, since a new model changes none but the model
        // parameters.
        if (key >= InstanceRows())
            labels.SetCellText(r, 1, params.CellText(key, 1));
    }
}

void LabelPageRules::ShowModelName(const std::string& text)
{
    // Some parts have no model name row, and then there is no cell to update.
    if (part.modelNameRow < 0 || part.modelNameRow >= InstanceRows())
        return;
    params.SetCellText(part.modelNameRow, 1, text);
    labels.SetCellTextForKey(1, text, part.modelNameRow);
}

void LabelPageRules::MakePartModel(int modelIndex, const std::string& chosen)
{
    CModel* models = part.Models();
    ShowModelName(chosen);
    // The old model is released while modelIndex still points at it; after the next assignment
    // GetModel would give the new one.
    if (Model* old = part.GetModel())
        --old->useCount;
    part.modelIndex = modelIndex;
    if (Model* now = models ? models->at(modelIndex) : nullptr)
        ++now->useCount;
    part.name = chosen;
    part.SetModelName(chosen);
    ModelRowsFromPart();
    part.OnModelLevelChanged();
    // Comes after ModelRowsFromPart because the label rows copy the cells filled there.
    RefreshModelLabelRows();
}

void LabelPageRules::DropModel()
{
    if (Model* old = part.GetModel())
        --old->useCount;
    part.modelIndex = -1;
    part.name = kNone;
    part.SetModelName(kNone);
    ShowModelName(kNone);
    ModelRowsFromPart();
    RefreshModelLabelRows();
}

void LabelPageRules::CreateModel(const std::string& entered)
{
    CModel* models = part.Models();
    // A part that has a model gets a copy of it under the new name; otherwise the name is looked
    // up or added. CommitChoice has already made sure that models is not null.
    const int made = part.GetModel() ? models->CopyModel(part.modelIndex, entered) : models->FindOrAddModel(entered);
    Model* m = models->at(made);
    if (!m)
        return;
    // Letter and variant are what LoadModelChoices filters on, so without them the new model would
    // be missing from the list at the next load.
    m->letter = part.letter;
    m->variant = part.symbolVariant;
    if (std::find(modelChoices.begin(), modelChoices.end(), entered) == modelChoices.end())
        modelChoices.push_back(entered);
    MakePartModel(made, entered);
}

void LabelPageRules::CommitChoice(int index, const std::function<bool(std::string&)>& askName)
{
    page.editorLeft = true;
    page.editPending = false;
    CModel* models = part.Models();
    if (index < 0 || index >= static_cast<int>(modelChoices.size()) || !models)
        return;
    const std::string chosen = modelChoices[static_cast<std::size_t>(index)];
    // The old name comes from the list's cell and is offered as the starting text for a new model.
    const std::string old = part.modelNameRow < InstanceRows() ? params.CellText(part.modelNameRow, 1) : std::string();
    Model* oldModel = part.GetModel();
    if (chosen == labeltext::kNoModel) {
        if (oldModel)
            DropModel();
    } else if (chosen != labeltext::kNewModel) {
        // Choosing the name already shown looks nothing up, so the use counts stay as they are.
        const int found = chosen != old ? models->FindModel(chosen, part.letter, -1) : -1;
        if (found >= 0)
            MakePartModel(found, chosen);
    } else {
        std::string entered = old;
        // A cancelled, empty or unchanged name leaves the part with the model it had.
        if (askName && askName(entered) && !entered.empty() && entered != old)
            CreateModel(entered);
    }
    // A model no part uses any more leaves the choice.
    if (oldModel && oldModel->useCount < 0 && oldModel->name != kNone && oldModel != part.GetModel()) {
        const auto gone = std::find(modelChoices.begin() + 2, modelChoices.end(), oldModel->name);
        if (gone != modelChoices.end())
            modelChoices.erase(gone);
    }
    // Worked out again because erasing an entry shifts those after it: with entry 3 gone, entry 5
    // becomes entry 4.
    modelChoice = ChoiceOfPartModel();
    RefreshPreview();
}

// ---- applying ---------------------------------------------------------------------

bool LabelPageRules::CheckGeometry(bool leaving)
{
    // A missing row and an empty row differ: a part whose lists have no RSH row cannot be asked to
    // fill it in, while an RSH row without a value is an error once L or W is given.
    struct Seen {
        bool row = false;
        bool given = false;
    } rsh, cjsw, cj, value, l, w;
    for (int i = 0; i < params.rowCount(); ++i) {
        const std::string& name = params.row(i)->cells[0];
        const std::string text = params.CellText(i, 1);
        const bool given = IsGiven(text.empty() ? std::string(kNone) : text);
        const bool instance = i < InstanceRows();
        auto note = [&](Seen& seen, const char* rowName, bool instanceOnly) {
            // L and W count only among the instance rows, so a model parameter of the same name
            // does not make the part look as if it had geometry.
            if (name == rowName && (instance || !instanceOnly)) {
                seen.row = true;
                seen.given = seen.given || given;
            }
        };
        note(rsh, "RSH", false);
        note(cjsw, "CJSW", false);
        note(cj, "CJ", false);
        note(value, kRowValue, false);
        note(l, kRowL, true);
        note(w, kRowW, true);
    }
    geometryPending = false;
    if (!l.given && !w.given)
        return true;
    const char* error = nullptr;
    // A given value overrides the geometry: the page is accepted with a warning, and
    // geometryPending stays true so that Ok clears L and W. The two error cases below refuse the
    // page instead. With leaving set, no message is shown but the result is the same.
    if (value.given) {
        if (!leaving)
            platform::messages().show(labeltext::kValueIgnoresGeometry, "Warning",
                                      platform::mb::Ok | platform::mb::IconWarning);
    } else if (rsh.row && !rsh.given) {
        error = labeltext::kNeedRsh;
    } else if ((cjsw.row && !cjsw.given) || (cj.row && !cj.given)) {
        error = labeltext::kNeedCj;
    } else {
        return true;
    }
    geometryPending = true;
    if (error && !leaving)
        ShowError(error);
    return error == nullptr;
}

void LabelPageRules::StoreRows(bool leaving)
{
    for (int i = 0; i < params.rowCount(); ++i) {
        std::string value = params.CellText(i, 1);
        if (value.empty())
            value = kNone;
        if (i >= InstanceRows()) {
            // Model rows are skipped when the choice was switched to entry 0, since the part then
            // has no model to change: initial choice 3 and current choice 0 stores nothing.
            if (modelChoice == initialModelChoice || modelChoice != 0)
                part.ChangeModel(i - InstanceRows(), value);
            continue;
        }
        const PartPropertyEntry& row = part.InstanceRow(i);
        if (row.name && equalsNoCase(row.name, kRowPartNumber)) {
            // The document is told while part.partNumber still holds the old number.
            if (!leaving && part.document)
                part.document->PartNumberEdited(part, i, value);
            part.partNumber = value;
        }
        // A value that begins with a control character is not stored; one
        // that begins with a byte above 127 (a UTF-8 "µ") is.
        const unsigned char first = static_cast<unsigned char>(value[0]);
        // Plain char may be signed, and bytes above 127 would then be negative and fail this test,
        // hence the unsigned copy.
        if (first >= 32)
            part.SetProperty(i, value);
    }
}

void LabelPageRules::BuildLabelText()
{
    // Rows below this number appear as a bare value, later ones as "name = value". For a part with
    // letter K the named rows start at 4.
    const int firstNamed = part.letter == 'K' ? 4 : 2;
    const std::string separator = LabelSeparator(labelStyle);
    part.labelKeys.assign(static_cast<std::size_t>(labels.rowCount()), 0);
    part.label.clear();
    for (int r = 0; r < labels.rowCount(); ++r) {
        const int key = labels.row(r)->itemData;
        // The keys are saved in label order; LoadLabelRows rebuilds the list from the part's label
        // keys.
        part.labelKeys[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(key);
        // In Split style the first row goes to the label and the rest to the comment. ApplyToPart
        // has emptied the comment by then, so the appended text does not pile up.
        const bool second = labelStyle == labelstyle::Split && r > 0;
        std::string& target = second ? part.labelComment : part.label;
        if (key < 0)
            continue;
        if (key >= InstanceRows()) {
            const PartPropertyEntry* row = part.ModelRow(key - InstanceRows());
            target += std::string(row && row->name ? row->name : "") + " = " +
                      part.GetModelParamText(key - InstanceRows()) + separator;
            continue;
        }
        // Values are read from the part, not from params, so StoreRows has to run first.
        std::string value = part.GetProperty(key);
        std::string name = LabelRowName(key);
        SplitSubcircuitName(name, value);
        const std::string units = key >= 11 && !second ? part.GetUnitsText(key, part.instanceValues) : std::string();
        // A text with units takes the place of both the name and the value.
        if (!units.empty()) {
            target += units + separator;
            continue;
        }
        if (key >= firstNamed)
            target += name + " = ";
        if (second || value != kNone)
            target += value + separator;
    }
}

bool LabelPageRules::ApplyToPart(bool leaving)
{
    // The geometry rules are checked before anything is stored: a refused
    // page leaves the part as it was.
    if (!CheckGeometry(leaving))
        return false;
    // In Split style the comment holds generated label lines rather than typed text, so it is
    // cleared when switching to, from or within that style. The test needs the old labelMode,
    // which is replaced just after.
    if (labelStyle == labelstyle::Split || part.labelMode == labelstyle::Split)
        part.labelComment.clear();
    else
        part.labelComment = comment;
    part.labelMode = labelStyle;
    StoreRows(leaving);
    // The footprint answer is kept in the part's name: "yes" turns "A" into "Ax", and "no" turns
    // "Ax" back into "A" if instanceIndex is negative.
    if (part.name.size() == 1 && multiPartYes)
        part.name += 'x';
    else if (part.name.size() == 2 && part.name[1] == 'x' && part.instanceIndex < 0 && multiPartNo)
        part.name.resize(1);
    // Row 0 was stored by StoreRows, so this is the designator as typed. The document is notified
    // below even when it did not change.
    const std::string designator = part.GetProperty(0);
    const bool designatorChanged = designator != part.refDes && designator != kUnknown;
    if (designatorChanged)
        part.refDes = designator;
    if (part.document)
        part.document->DesignatorApplied(part, designatorChanged);
    BuildLabelText();
    if (!leaving)
        JoinComponentOfTypedType();
    if (part.document)
        part.document->SetDirty();
    return true;
}

void LabelPageRules::JoinComponentOfTypedType()
{
    // Applies to a part in a document that belongs to no package or instance yet, and whose name
    // has at least two characters, as after a "yes" to the footprint question.
    if (!part.document || part.packageIndex >= 0 || part.instanceIndex >= 0 || part.name.size() < 2)
        return;
    const std::string number = part.partNumber;
    if (number.empty() || number == kNone)
        return;
    const int typeRow = FindRowNamed(part.GetInstanceTable(), InstanceRows(), kRowType);
    if (typeRow < 0)
        return;
    const std::string type = part.GetProperty(typeRow);
    // IsGiven lets unknown and empty texts through, so both are tested here too.
    if (IsGiven(type) && type != kUnknown && !type.empty())
        part.document->JoinComponentOfType(part, type);
}

void LabelPageRules::ClearGeometry()
{
    bool clearedL = false;
    bool clearedW = false;
    for (int i = 0; i < InstanceRows() && !(clearedL && clearedW); ++i) {
        const std::string& name = params.row(i)->cells[0];
        // For a row that is neither L nor W this binds to clearedW, but the next test skips the
        // row before the flag is touched.
        bool& cleared = name == kRowL ? clearedL : clearedW;
        if (name != kRowL && name != kRowW)
            continue;
        params.SetCellText(i, 1, "");
        labels.SetCellTextForKey(1, "", i);
        part.SetProperty(i, kNone);
        cleared = true;
    }
    if (clearedL && clearedW)
        geometryPending = false;
}

int LabelPageRules::Ok()
{
    const bool applied = ApplyToPart(false);
    // After a successful apply, geometryPending is true only where a given value overrides L and
    // W.
    if (applied && geometryPending)
        ClearGeometry();
    return applied ? sheetend::Ok : sheetend::ApplyFailed;
}

int LabelPageRules::Cancel()
{
    return sheetend::Cancel;
}

int LabelPageRules::NextOrPrevious(int code)
{
    return ApplyToPart(false) ? code : sheetend::ApplyFailed;
}

// ---- the label list ---------------------------------------------------------------

void LabelPageRules::AddLabelRow(int parameterRow, int labelRow)
{
    if (!params.row(parameterRow))
        return;
    // The new row goes in front of labelRow, or at the end when labelRow is outside the list.
    const int at = labelRow >= 0 && labelRow < labels.rowCount() ? labelRow : labels.rowCount();
    InsertLabelRow(at, params.row(parameterRow)->itemData);
    // The selection steps down so that repeated adding walks through the parameters, and returns
    // to the top after the last: of 5 rows, 3 leads to 4 and 4 to 0.
    params.selectedRow = parameterRow + 1 < params.rowCount() ? parameterRow + 1 : 0;
}

void LabelPageRules::RemoveLabelRow(int labelRow)
{
    if (labelRow < 0 || labelRow >= labels.rowCount())
        return;
    labels.DeleteRow(labelRow);
    // The selection stays in place, or moves to the new last row if the last one was removed. An
    // emptied list gives -1.
    labels.selectedRow = std::min(labelRow, labels.rowCount() - 1);
}

int LabelPageRules::MoveLabelRowUp(int labelRow)
{
    const int i = labelRow < 0 ? labels.rowCount() - 1 : labelRow;
    if (i <= 0 || i >= labels.rowCount())
        return -1;
    // The copy goes in first, which pushes the original one further down. Moving C up in A, B, C
    // gives A, C, B, C, and deleting row 3 leaves A, C, B.
    InsertLabelRow(i - 1, labels.row(i)->itemData);
    labels.DeleteRow(i + 1);
    labels.selectedRow = i - 1;
    return i - 1;
}

int LabelPageRules::MoveLabelRowDown(int labelRow)
{
    const int i = labelRow < 0 ? 0 : labelRow;
    if (i < 0 || i + 1 >= labels.rowCount())
        return -1;
    // Index i + 2 lies just past the next row. Moving A down in A, B, C gives A, B, A, C, and
    // deleting row 0 leaves B, A, C.
    InsertLabelRow(i + 2, labels.row(i)->itemData);
    labels.DeleteRow(i);
    labels.selectedRow = i + 1;
    return i + 1;
}

std::string LabelPageRules::SaveTemplate()
{
    std::vector<std::uint32_t> keys;
    std::string text;
    for (int r = 0; r < labels.rowCount(); ++r) {
        const int key = labels.row(r)->itemData;
        keys.push_back(static_cast<std::uint32_t>(key));
        // Keys 0, 1 and 12 give "0", "1" and "12", each followed by a tab, the last one too.
        text += std::to_string(key) + "\t";
    }
    if (std::vector<std::uint32_t>* classKeys = part.GetClassKeys())
        *classKeys = keys;
    return text;
}

std::string TestPointNodeName(std::string text)
{
    if (text == kNone || text == kRequired)
        return {};
    // Reduces an "@" expression to its name: "@r1[i]" gives "r1". With an underscore, the "@" and
    // the character after it are both dropped and the text ends before the underscore, so
    // "@xnode_1" gives "node".
    if (!text.empty() && text[0] == '@') {
        const std::size_t underscore = text.find('_');
        if (underscore == std::string::npos) {
            const std::size_t bracket = text.find('[');
            text = text.substr(1, bracket == std::string::npos ? std::string::npos : bracket - 1);
        } else {
            text = underscore >= 2 ? text.substr(2, underscore - 2) : std::string();
        }
    }
    // A name that starts with a digit gets a V in front, so node "5" becomes "V5".
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        text.insert(0, "V");
    return text;
}

std::string TestPointDesignator(int kind, const std::string& first, const std::string& second, int pin)
{
    const std::string node = TestPointNodeName(first);
    if (node.empty())
        return {};
    switch (kind) {
    case 0:
    case 5: return node;
    case 2: return node + "_" + TestPointNodeName(second);
    case 3: return "I" + node;
    case 4: return "W" + node;
    // Pins count from 0 and are shown from 1: node "5" and pin 2 give "IV5_3".
    case 6: return "I" + node + "_" + std::to_string(pin + 1);
    default: return {};
    }
}

std::string LabelPageRules::AutoRefDes()
{
    if (part.letter == 'Y') {
        const auto* pinProbe = dynamic_cast<const yixTestPoint*>(&part);
        const std::string name = TestPointDesignator(part.symbolVariant, params.CellText(1, 1), params.CellText(2, 1),
                                                     pinProbe ? pinProbe->attachedPin : -1);
        // An empty name means that no designator can be made from the nodes, and the part is
        // numbered like any other.
        if (!name.empty()) {
            WriteDesignator(name);
            return name;
        }
    }
    const int old = part.refNumber;
    bool taken = false;
    if (PartDocument* doc = part.document)
        for (int i = 0; i < doc->partCount(); ++i) {
            const Part* other = doc->partAt(i);
            // A number is taken if another part that is not deleted has it under the same letter,
            // compared without regard to case.
            taken = taken || (other && other != &part && other->deletedState == 0 &&
                              platform::asciiUpper(other->letter) == platform::asciiUpper(part.letter) &&
                              other->refNumber == old);
        }
    // The part gives up its own number first, so that the document does not find it in use while
    // looking for the next one.
    part.refNumber = -1;
    // A positive number that nobody else has is kept. Otherwise the document supplies the next one
    // for this letter, and a part without a document gets 1.
    part.refNumber = old > 0 && !taken ? old : (part.document ? part.document->NextRefNumber(part.letter) : 1);
    const std::string designator = std::string(1, part.letter) + std::to_string(part.refNumber);
    WriteDesignator(designator);
    return designator;
}

void LabelPageRules::WriteDesignator(const std::string& designator)
{
    // This writes the lists alone; the part's refDes follows when ApplyToPart runs.
    params.SetCellText(0, 1, designator);
    labels.SetCellTextForKey(1, designator, 0);
    RefreshPreview();
}

void LabelPageRules::RefreshPreview()
{
    preview.clear();
    // Uses the part's current run, and shows what the part holds rather than the cells of the
    // lists.
    part.GetNetlistText(preview, part.runIndex);
}

} // namespace browser
