/*
 * Keeps a grid of tolerance, sweep and optimiser texts for a part's rows and merges them into the
 * part's netlist preview. Load reads the cells from the part, typed edits change only the grid,
 * and StoreIntoPart writes it back through StoreRow, which ApplyToSimilarParts shares. The current
 * column decides the run kind, and with it what SetCellValue does to each row text handed over
 * during PreviewText.
 */
#include "browser/pages/monte_rules.h"

#include <cstdio>

namespace browser::pages {

// The titles stand at their montecol index, so both lists have to change together; one title too
// few still compiles and leaves a null pointer at the end.
const std::array<const char*, montecol::Count> kMonteColumnTitles = {"I",     "Lot Tol.", "Case Tol.",
                                                                     "Sweep", "Optimize", "Disable"};

namespace {

constexpr std::size_t kMaxCellText = 255;

// The grid mode of an instance row: special rows of model-parameter mode
// stay editable; outputs and rows that hold no number are passed over.
std::int32_t InstanceGridMode(const PageRow& row)
{
    // Has to come before the type test below, which would pass over a Special row.
    if (row.type == ptype::Special && row.mode == pmode::ModelParam)
        return pmode::ModelParam;
    if (row.mode == pmode::Output || (row.type != ptype::Number && row.type != ptype::TextLt))
        return pmode::ModelKind;
    return row.mode;
}

std::int32_t ModelGridMode(const PageRow& row)
{
    return row.type == ptype::Number ? pmode::ModelParam : pmode::ModelKind;
}

bool IsNumberColumn(int column)
{
    // Relies on Lot, Case, Sweep and Optimize being consecutive, 1 to 4.
    return column >= montecol::Lot && column <= montecol::Optimize;
}

// The tolerance keyword of a row: the part's parameter name cut at its
// first "=" and without trailing blanks.
std::string ToleranceKeyword(const Part& part, int key)
{
    std::string name = part.GetTolParamName(key);
    // Without an "=" find gives npos and the whole name is kept; "RES = 5" is cut to "RES " here
    // and to "RES" by the loop.
    name = name.substr(0, name.find('='));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return name;
}

} // namespace

MonteRules::MonteRules(Part& part) : part_(part) {}

MonteRules::~MonteRules()
{
    if (part_.activePage == this)
        part_.activePage = nullptr;
    if (part_.tolerancePage == this)
        part_.tolerancePage = nullptr;
}

void MonteRules::Load()
{
    rows_.clear();
    int firstInstanceRow = -1;
    for (const PageRow& base : PartRows(part_)) {
        MonteRow row;
        static_cast<PageRow&>(row) = base;
        row.gridMode = base.modelRow ? ModelGridMode(base) : InstanceGridMode(base);
        if (firstInstanceRow < 0 && row.gridMode == pmode::Instance)
            firstInstanceRow = static_cast<int>(rows_.size());
        LoadCells(row);
        rows_.push_back(std::move(row));
    }
    // AddTolerance writes by row index, so there must be one slot for each row.
    toleranceLines_.assign(rows_.size(), {});
    currentRow_ = firstInstanceRow < 0 ? 0 : firstInstanceRow;
    currentColumn_ = montecol::Lot;
}

void MonteRules::LoadCells(MonteRow& row) const
{
    row.cells.fill(kNone);
    row.cells[montecol::I].clear();
    // Model rows are numbered from the end of the instance rows: with 10 instance rows, key 14 is
    // model row 4. For an instance row k goes unused.
    const int k = row.key - part_.instanceRowCount;
    const bool m = row.modelRow;
    row.cells[montecol::Lot] = CellTextOf(m ? part_.GetModelTolerance(k, 0) : part_.GetTolerance(row.key, 0));
    row.cells[montecol::Case] = CellTextOf(m ? part_.GetModelTolerance(k, 1) : part_.GetTolerance(row.key, 1));
    // Slot 1 is read only when slot 0 is unset. StoreRow writes slot 0 and sets slot 1 to "-", so
    // a value found in slot 1 moves to slot 0 on storing.
    std::string sweep = m ? part_.GetModelSweepValue(k, 0) : part_.GetSweepValue(row.key, 0);
    if (IsUnsetValue(sweep))
        sweep = m ? part_.GetModelSweepValue(k, 1) : part_.GetSweepValue(row.key, 1);
    row.cells[montecol::Sweep] = CellTextOf(sweep);
    row.cells[montecol::Optimize] = CellTextOf(m ? part_.GetModelOptimizeValue(k) : part_.GetOptimizeValue(row.key));
    if (part_.ExemptFromRuns(row.key))
        row.cells[montecol::Off] = "off";
}

const std::string& MonteRules::Cell(int row, int column) const
{
    static const std::string none;
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0 || column >= montecol::Count)
        return none;
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

void MonteRules::SetCurrent(int row, int column)
{
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.size())
        currentRow_ = row;
    if (column >= 0 && column < montecol::Count)
        currentColumn_ = column;
}

void MonteRules::HeadingClicked(int column)
{
    if (IsNumberColumn(column))
        currentColumn_ = column;
}

bool MonteRules::CommitText(int row, int column, const std::string& typed, std::string* error)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || !IsNumberColumn(column))
        return false;
    // The cut comes before the blanks go, so leading blanks use up part of it: three blanks and
    // 255 digits leave 252 digits.
    std::string text = typed.substr(0, kMaxCellText);
    text.erase(0, text.find_first_not_of(" \t"));
    if (!AcceptableNumberText(text)) {
        if (error)
            *error = kInvalidSpiceValue;
        return false;
    }
    rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text.empty() ? kNone : text;
    return true;
}

void MonteRules::ToggleOff(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return;
    std::string& cell = rows_[static_cast<std::size_t>(row)].cells[montecol::Off];
    cell = CellGiven(cell) ? kNone : "off";
}

// Lot and case share one run kind. For the row and off columns the result is 0, and SetCellValue
// then leaves the texts as they are.
int MonteRules::PreviewMode() const
{
    switch (currentColumn_) {
    case montecol::Lot:
    case montecol::Case: return runkind::Tolerance;
    case montecol::Sweep: return runkind::Sweep;
    case montecol::Optimize: return runkind::Optimizer;
    default: return 0;
    }
}

std::string MonteRules::PreviewText()
{
    std::string text;
    part_.GetNetlistText(text, PreviewMode());
    return text;
}

SpecifiedChecks MonteRules::Specified() const
{
    SpecifiedChecks checks;
    for (const MonteRow& row : rows_) {
        checks.tolerance |= CellGiven(row.cells[montecol::Lot]) || CellGiven(row.cells[montecol::Case]);
        checks.sweep |= CellGiven(row.cells[montecol::Sweep]);
        checks.optimize |= CellGiven(row.cells[montecol::Optimize]);
    }
    return checks;
}

// The first enabled model row with a cell for this mode decides: letter Q and number 3 give
// "Q3_Tol". Without such a row the name is empty.
std::string MonteRules::PrivateNameFor(int mode) const
{
    const char* suffix = nullptr;
    for (const MonteRow& row : rows_) {
        if (!row.modelRow || !row.Enabled())
            continue;
        const auto& c = row.cells;
        if (mode == runkind::Tolerance && (CellGiven(c[montecol::Lot]) || CellGiven(c[montecol::Case])))
            suffix = "_Tol";
        else if (mode == runkind::Sweep && CellGiven(c[montecol::Sweep]))
            suffix = "_Sweep";
        else if (mode == runkind::Optimizer && CellGiven(c[montecol::Optimize]))
            suffix = "_Opt";
        if (suffix)
            return std::string(1, part_.letter) + std::to_string(part_.refNumber) + suffix;
    }
    return {};
}

// True for a column with a run kind even when no model row has a value; the name is then empty,
// which SetCellValue tests for.
bool MonteRules::NeedsPrivateModel()
{
    const int mode = PreviewMode();
    privateModelName_ = mode == 0 ? std::string() : PrivateNameFor(mode);
    return mode != 0;
}

MonteRow* MonteRules::RowOfKey(int key)
{
    for (MonteRow& row : rows_)
        if (row.key == key)
            return &row;
    return nullptr;
}

// A cancelled dialog or a missing askValue leaves text empty and stores nothing. An answer goes to
// keepValue first, and into the part only when that is missing or declines.
void MonteRules::AskValue(std::string& text, const MonteRow& row)
{
    std::optional<std::string> answer = askValue ? askValue(row.name) : std::nullopt;
    text = answer.value_or(std::string());
    if (text.empty())
        return;
    if (keepValue && keepValue(row.key, text))
        return;
    if (row.modelRow)
        part_.ChangeModel(row.key - part_.instanceRowCount, text);
    else
        part_.SetProperty(row.key, text);
}

void MonteRules::AddTolerance(std::string& text, MonteRow& row)
{
    // The index comes from the row's address, so row must be the element in rows_ itself, not a
    // copy.
    const std::size_t index = static_cast<std::size_t>(&row - rows_.data());
    // Cleared before the early return, so a line from an earlier preview does not stay when the
    // tolerance is gone.
    toleranceLines_[index].clear();
    const bool on = row.Enabled();
    const std::string lot = on ? row.cells[montecol::Lot] : kNone;
    const std::string dev = on ? row.cells[montecol::Case] : kNone;
    const bool lotSet = CellGiven(lot), devSet = CellGiven(dev);
    if (text == kNone && (lotSet || devSet))
        AskValue(text, row);
    // A row without a value takes no tolerance clause: the clause alone
    // would stand in the line where the value belongs.
    if (IsUnsetValue(text))
        return;
    // With both set the row only names a keyword and the figures go to a line of their own:
    // keyword RES, lot 5% and case 1% give " Tol=RES" and ".TOL RES LOT=5% DEV=1%". One alone goes
    // straight into the row, as " TOL=5%".
    if (lotSet && devSet) {
        const std::string keyword = ToleranceKeyword(part_, row.key);
        text += " Tol=" + keyword;
        toleranceLines_[index] = ".TOL " + keyword + " LOT=" + lot + " DEV=" + dev + "\r\n";
    } else if (lotSet || devSet) {
        text += " TOL=" + (lotSet ? lot : dev);
    }
}

void MonteRules::AddOptimize(std::string& text, MonteRow& row)
{
    const std::string value = row.Enabled() ? row.cells[montecol::Optimize] : kNone;
    if (!CellGiven(value))
        return;
    if (text == kNone)
        AskValue(text, row);
    if (!IsUnsetValue(text))
        text += " TOL=" + value;
}

void MonteRules::SetCellValue(std::string& text, int key)
{
    MonteRow* row = RowOfKey(key);
    const int mode = PreviewMode();
    if (inSetCellValue_ || !row || mode == 0)
        return;
    // AskValue may run a dialog and write into the part; a call that comes back here meanwhile
    // leaves its text alone. A return added before the flag is reset would stop the rewriting of
    // later rows.
    inSetCellValue_ = true;
    if (key == part_.modelNameRow && key < part_.instanceRowCount) {
        // Works the name out afresh for the current column; if it comes out empty, the row keeps
        // the text it was handed.
        NeedsPrivateModel();
        if (!privateModelName_.empty())
            text = privateModelName_;
    } else if (mode == runkind::Tolerance) {
        AddTolerance(text, *row);
    } else if (mode == runkind::Sweep) {
        // A sweep replaces the value, where the other two modes append to it.
        if (row->Enabled() && CellGiven(row->cells[montecol::Sweep]))
            text = row->cells[montecol::Sweep];
    } else {
        AddOptimize(text, *row);
    }
    inSetCellValue_ = false;
}

std::string MonteRules::ToleranceLines() const
{
    std::string joined;
    for (const std::string& line : toleranceLines_)
        joined += line;
    return joined;
}

void MonteRules::StoreRow(Part& target, const MonteRow& row, int column) const
{
    // k is counted with this part's instance rows even when target is another part, so both need
    // the same row layout.
    const int k = row.key - part_.instanceRowCount;
    const auto& c = row.cells;
    // The part takes lot and case in one call, so either column stores both.
    if (column == montecol::Lot || column == montecol::Case) {
        if (row.modelRow)
            target.SetModelTolerance(k, c[montecol::Lot], c[montecol::Case]);
        else
            target.SetTolerance(row.key, c[montecol::Lot], c[montecol::Case]);
    } else if (column == montecol::Sweep) {
        if (row.modelRow)
            target.SetModelSweepValue(k, c[montecol::Sweep], kNone);
        else
            target.SetSweepValue(row.key, c[montecol::Sweep], kNone);
    } else if (column == montecol::Optimize) {
        if (row.modelRow)
            target.SetModelOptimizeValue(k, c[montecol::Optimize], true);
        else
            target.SetOptimizeValue(row.key, c[montecol::Optimize], true);
    }
}

void MonteRules::StoreIntoPart()
{
    part_.runExemptKeys.clear();
    bool tolerance = false, sweep = false, optimize = false;
    for (const MonteRow& row : rows_) {
        if (!row.Enabled())
            part_.runExemptKeys.push_back(static_cast<std::uint32_t>(row.key));
        // Lot stands for Case too. Disabled rows also store their values and are only listed as
        // exempt, so the values are still there when the row is enabled again.
        for (int column : {montecol::Lot, montecol::Sweep, montecol::Optimize})
            StoreRow(part_, row, column);
        if (!row.Enabled())
            continue;
        tolerance |= CellGiven(row.cells[montecol::Lot]) || CellGiven(row.cells[montecol::Case]);
        sweep |= CellGiven(row.cells[montecol::Sweep]);
        optimize |= CellGiven(row.cells[montecol::Optimize]);
    }
    // Each switch follows the enabled rows alone: it goes off when none of them has a value left.
    part_.tolerancesOn = tolerance;
    part_.sweepsOn = sweep;
    part_.optimizeOn = optimize;
    if (part_.document)
        part_.document->SetDirty();
}

const char* MonteRules::ApplyQuestion() const
{
    switch (currentColumn_) {
    case montecol::Lot:
    case montecol::Case: return "Apply these lot and case tolerances to all parts of this type?";
    case montecol::Sweep: return "Apply these sweep variables to all parts of this type?";
    case montecol::Optimize: return "Apply these optimization tolerances to all parts of this type?";
    default: return nullptr;
    }
}

int MonteRules::ApplyToSimilarParts()
{
    if (!ApplyQuestion())
        return 0;
    const std::vector<Part*> similar = SimilarPartsOf(part_);
    // The values come from the grid, so they need not be stored into this part first.
    for (Part* other : similar)
        for (const MonteRow& row : rows_)
            StoreRow(*other, row, currentColumn_);
    return static_cast<int>(similar.size());
}

} // namespace browser::pages
