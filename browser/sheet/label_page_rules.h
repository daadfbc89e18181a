// The rules of a part's Label page: the parameter list (every property of
// the part, instance rows then model rows; row index = property key), the
// label list (the properties the drawing shows next to the part, in order),
// the model choice, the label style and comment; committing what the
// in-place editors hold, applying the page to the part with its geometry
// checks, and the label text the drawing draws. The widget page (D_Label)
// shows these; the part reads the typed values through EditListText while
// the sheet is open.
#pragma once

#include "browser/sheet/edit_list_rules.h"
#include "browser/sheet/property_page_rules.h"

#include <functional>
#include <string>
#include <vector>

namespace browser {

// Label styles.
namespace labelstyle {
constexpr int Tall = 0;
constexpr int Wide = 1;
constexpr int Split = 2;
} // namespace labelstyle

// The texts of the label page's messages and choices.
namespace labeltext {
inline constexpr const char* kInvalidSpiceValue = "Invalid Spice Value";
inline constexpr const char* kInvalidRefDes = "Invalid Reference Designation";
inline constexpr const char* kIntegerRange = "Please enter an integer between 0 and 1000000.";
inline constexpr const char* kValueIgnoresGeometry = "The 'L' and 'W' parameters will be ignored if 'Value' is given.";
inline constexpr const char* kNeedRsh = "If you set 'L' and/or 'W' you must also set 'RSH'.";
inline constexpr const char* kNeedCj = "If you set 'L' and/or 'W' you must also set 'CJ' and 'CJSW'.";
inline constexpr const char* kFootprintQuestion =
    "Does the \"%s\" type allow multiple parts per component?\nIf yes, be sure to also specify the part number.";
inline constexpr const char* kNoModel = "-";
inline constexpr const char* kNewModel = "New model...";
} // namespace labeltext

// The label text separator of a label style.
const char* LabelSeparator(int style);
// Characters a reference designator may not hold.
bool IsValidRefDes(const std::string& text);
// The comment of an expression with a linked comment: broken into three
// lines at its "?" and ":" when "?" comes first, else the expression.
std::string LinkedComment(const std::string& expression);

// A test point's node name as its designator shows it: a device vector
// "@R1[i]" gives "R1", one with a "_" the text from its third character up
// to that "_" ("@vX1_2" gives "X1"); a leading digit gets a "V"; "-" and
// an unset "???" give nothing.
std::string TestPointNodeName(std::string text);
// The designator Auto Ref Des gives a test point of a kind from its first
// two rows (pin: a pin probe's pin, from 0); empty when the kind has none
// or the first row is empty, and the point is numbered instead.
std::string TestPointDesignator(int kind, const std::string& first, const std::string& second, int pin);

class LabelPageRules {
public:
    // page: the flags of the page that shows these rules.
    LabelPageRules(Part& part, PropertyPageRules& page);

    // What closing an in-place editor leaves on the screen.
    enum class EditorAfter { Hide, Reopen, KeepOpen };

    // ---- loading ----
    // Fills both lists, the model choice, the style and the comment from the
    // part, and makes the value cell of StartRow current.
    void Load();
    // The row the page opens on: the part's "Value" row, the one edited
    // most; a part without one opens on its main value, row 1 (the row after
    // the designator).
    int StartRow() const;
    // Every value cell from the part again, then applied.
    void ReloadFromPart();
    // The label name of an instance key (an output row's name up to its
    // first blank).
    std::string LabelRowName(int key) const;
    // Inserts a label row for key at index, with the parameter list's value.
    void InsertLabelRow(int index, int key);

    // ---- the in-place editors ----
    // Checks the text editor's text for the current row (leading blanks are
    // removed from a number); false after a message when it is refused.
    bool ExchangeEditorText(std::string& text) const;
    // The text editor lost the focus (or Return): writes the text into the
    // current cell and the label rows of its key.
    EditorAfter CommitTextEditor(std::string& text);
    // The yes/no editor lost the focus: index 0 "yes", 1 "no".
    EditorAfter CommitYesNo(int index);
    // CommitCellEdit of the page: the text editor's pending change, if any.
    void CommitCellEdit(std::string& text);
    // The model choice: entry `index` of modelChoices chosen. askName runs
    // the model-name question for "New model..." (false: Cancel).
    void CommitChoice(int index, const std::function<bool(std::string&)>& askName);
    // Writes a text into the current cell and the label rows of its key.
    void WriteCurrentCell(const std::string& text);
    // SetCellValue: the value cell of row key.
    void SetCellValue(const std::string& text, int key);
    // The parameter list's text of a property while the sheet is open.
    bool EditListText(int key, std::string& out) const;

    // ---- applying and ending ----
    bool ApplyToPart(bool leaving);
    // Clears the "L" and "W" cells and the part's values once a row of each
    // is found; then geometry pending ends.
    void ClearGeometry();
    // OK: 1, or 1113 when applying failed.
    int Ok();
    // Cancel: 2; the part is not touched.
    int Cancel();
    // Next Part (1053) / Prev Part (1054), or 1113 when applying failed.
    int NextOrPrevious(int code);

    // ---- the label list's commands ----
    void AddLabelRow(int parameterRow, int labelRow);
    void RemoveLabelRow(int labelRow);
    // The moved row's new index, or -1 when it cannot move.
    int MoveLabelRowUp(int labelRow);
    int MoveLabelRowDown(int labelRow);
    // The label rows' keys become the template of the part's class; the
    // profile text ("%d\t" per key), empty when there are no rows.
    std::string SaveTemplate();
    // A new reference designator into row 0: a test point's name from its
    // node rows by its kind, else the letter and a free number.
    std::string AutoRefDes();
    // The part's netlist text as the page shows it.
    void RefreshPreview();

    Part& part;
    PropertyPageRules& page;
    EditListRules params;
    EditListRules labels;
    int labelStyle = -1;
    std::string comment;
    std::string preview;
    std::vector<std::string> modelChoices;
    int modelChoice = 0;
    int initialModelChoice = 0;
    bool multiPartYes = false;
    bool multiPartNo = false;
    bool geometryPending = false;
    // The "Enter" button: the text editor is on row 1 of a part with letter
    // C, L or R.
    bool enterEnabled = false;

private:
    int InstanceRows() const { return part.instanceRowCount; }
    void LoadModelChoices();
    // The choice entry of the part's model ("-" when it has none).
    int ChoiceOfPartModel() const;
    void LoadParameterRows();
    void LoadLabelRows();
    bool CheckGeometry(bool leaving);
    // Every row into the part; unless leaving, a new part number reaches
    // the other parts of the part's package.
    void StoreRows(bool leaving);
    // A part of a multi-part type (its model name carries the "x") with a
    // part number and a type, in no package yet, joins one of that type.
    void JoinComponentOfTypedType();
    // A "Value", "Part number" or "Type" row the part keeps locked.
    bool IsLockedRow(const PartPropertyEntry& row) const;
    void BuildLabelText();
    void ModelRowsFromPart();
    void RefreshModelLabelRows();
    void MakePartModel(int modelIndex, const std::string& chosen);
    // The part uses no model any more.
    void DropModel();
    // A model of the entered name (a copy of the part's model when it has
    // one) becomes the part's model and joins the choice.
    void CreateModel(const std::string& entered);
    // The model-name row (and its label rows) show a text.
    void ShowModelName(const std::string& text);
    void AskFootprint(const std::string& typeText);
    // Row 0 and its label rows show a designator.
    void WriteDesignator(const std::string& designator);
    // A subcircuit row named "name = default": the name part, and the
    // default for an unset value.
    void SplitSubcircuitName(std::string& name, std::string& value) const;
};

} // namespace browser
