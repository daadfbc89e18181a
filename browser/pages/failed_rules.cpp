/*
 * Edits a part's failure modes as a grid of text cells and turns the cells back into failure
 * records. Load clones the part's modes and spreads their changed rows over the columns;
 * StoreIntoPart rebuilds the records from the cells and hands clones back. Column n of the grid
 * and of the headings belongs to modes_[n - 1], so code that adds, moves or removes a mode has to
 * keep all three in step. While the preview is written, the part is answered from the current
 * column.
 */
#include "browser/pages/failed_rules.h"

#include "common/spice_number.h"

#include <algorithm>

namespace browser::pages {

// The order is tied to the fkind values: PinKind uses a kind as the index here, so a word moved or
// inserted changes which kind it stands for.
const std::array<const char*, 5> kPinWords = {"-", "Open", "Short", "Stuck", "OpenS"};

namespace {

// The heading of a column that holds no mode.
std::string NumberHeading(int n)
{
    // Pads to 11 characters: 7 gets five blanks on both sides, 12 gets five before and four after.
    return "     " + std::to_string(n) + (n < 10 ? "     " : "    ");
}

std::unique_ptr<Failure> CloneFailure(const Failure& from)
{
    auto copy = std::make_unique<Failure>(from);
    for (const auto& item : from.items)
        if (item)
            copy->items.push_back(std::make_unique<Failed_params>(*item));
    return copy;
}

// Leaves the changed rows to StoreColumn and has to run before it, because pin rows draw their
// resistances from the target failure.
void CopyTexts(const Failure& from, Failure& to)
{
    to.shortResistance = from.shortResistance;
    to.openResistance = from.openResistance;
    to.stuckResistance = from.stuckResistance;
    to.stuckSource = from.stuckSource;
    to.name = from.name;
    to.note = from.note;
    to.weight = from.weight;
}

int PinKind(const std::string& word)
{
    // The match is exact, case included: "OpenS" gives OpenStuck, while "open" and "-" give 0.
    for (int kind = fkind::Open; kind <= fkind::OpenStuck; ++kind)
        if (word == kPinWords[static_cast<std::size_t>(kind)])
            return kind;
    return 0;
}

// A pin row's changed row by its cell word; another word leaves it as it was.
void FillPinItem(Failed_params& item, const std::string& word, const Failure& failure)
{
    switch (PinKind(word)) {
    case fkind::Short:
        item.kind = fkind::Short;
        item.text1 = failure.shortResistance;
        break;
    case fkind::Open:
        item.kind = fkind::Open;
        item.text1 = failure.openResistance;
        break;
    case fkind::Stuck:
        item.kind = fkind::Stuck;
        item.text1 = failure.stuckResistance;
        item.text2 = failure.stuckSource;
        break;
    case fkind::OpenStuck:
        item.kind = fkind::OpenStuck;
        // Both resistances travel in one text, open first: "1G" and "10" become "1G,10".
        item.text1 = failure.openResistance + "," + failure.stuckResistance;
        item.text2 = failure.stuckSource;
        break;
    default: break;
    }
}

} // namespace

FailedRules::FailedRules(Part& part) : part_(part) {}

FailedRules::~FailedRules()
{
    // Another page may have taken the place since, so a pointer is cleared only while it still
    // names this object.
    if (part_.activePage == this)
        part_.activePage = nullptr;
    if (part_.failurePage == this)
        part_.failurePage = nullptr;
}

void FailedRules::Load()
{
    rows_.clear();
    for (const PageRow& base : PartRows(part_)) {
        FailedRow row;
        static_cast<PageRow&>(row) = base;
        row.cells.fill(kNone);
        row.cells[0].clear();
        rows_.push_back(std::move(row));
    }
    modes_.clear();
    beyond_.clear();
    // Numbers go in first, so columns without a mode and modes with an empty name keep a numeric
    // heading.
    for (int n = 1; n <= kMaxFailureModes; ++n)
        headers_[static_cast<std::size_t>(n)] = NumberHeading(n);
    headers_[0] = "I";
    for (std::size_t i = 0; i < part_.failures.size(); ++i) {
        const Failure* stored = part_.failures[i].get();
        auto mode = stored ? CloneFailure(*stored) : std::make_unique<Failure>();
        if (!stored)
            mode->name = "failure " + std::to_string(i + 1);
        // Indexes 0 to 31 fill columns 1 to 32; later ones are set aside and go back unchanged in
        // StoreIntoPart.
        if (i >= static_cast<std::size_t>(kMaxFailureModes)) {
            beyond_.push_back(std::move(mode));
            continue;
        }
        const std::size_t column = i + 1;
        if (!mode->name.empty())
            headers_[column] = mode->name;
        // Changed rows find their grid row by key, not position; if two share a key, the later one
        // shows.
        for (const auto& item : mode->items)
            for (FailedRow& row : rows_)
                if (item && row.key == item->key)
                    row.cells[column] = item->kind == fkind::ParamChange ? item->text2 : FailureKindName(item->kind);
        modes_.push_back(std::move(mode));
    }
    // Column 1 is current even when there are no modes, so methods that use the current column
    // test it with IsMode first.
    currentColumn_ = 1;
}

const std::string& FailedRules::Cell(int row, int column) const
{
    static const std::string none;
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0 || column > kMaxFailureModes)
        return none;
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

const std::string& FailedRules::Header(int column) const
{
    static const std::string none;
    return column < 0 || column > kMaxFailureModes ? none : headers_[static_cast<std::size_t>(column)];
}

void FailedRules::SetCurrentColumn(int column)
{
    if (column >= 1 && column <= kMaxFailureModes)
        currentColumn_ = column;
}

bool FailedRules::CommitText(int row, int column, const std::string& typed, std::string* error)
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || !IsMode(column))
        return false;
    FailedRow& target = rows_[static_cast<std::size_t>(row)];
    std::string text = typed;
    // With nothing but blanks find_first_not_of gives npos and the erase empties the text, which
    // then becomes "-". Trailing blanks stay, so "Open " is refused for a pin.
    text.erase(0, text.find_first_not_of(" \t"));
    if (text.empty())
        text = kNone;
    const bool known = target.pin ? (text == kNone || PinKind(text) != 0)
                                  : (target.type != ptype::Number || AcceptableNumberText(text));
    if (!known) {
        if (error)
            *error = target.pin ? "A pin fails as \"Open\", \"Short\", \"Stuck\" or \"OpenS\"." : kInvalidSpiceValue;
        return false;
    }
    target.cells[static_cast<std::size_t>(column)] = text;
    return true;
}

bool FailedRules::Add(std::string* error)
{
    // The cells and headings end at column 32, so one more mode would be written past them.
    if (ModesShown() >= kMaxFailureModes) {
        if (error)
            *error = "Failure limit is " + std::to_string(kMaxFailureModes) + "\n";
        return false;
    }
    modes_.push_back(std::make_unique<Failure>());
    const std::size_t column = modes_.size();
    for (FailedRow& row : rows_)
        row.cells[column] = kNone;
    return true;
}

void FailedRules::MarkChanged()
{
    if (part_.document)
        part_.document->SetDirty();
}

// Both columns must be modes, since modes_ is indexed one lower and column 0 has no entry there.
void FailedRules::SwapColumns(int a, int b)
{
    const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
    std::swap(headers_[ia], headers_[ib]);
    for (FailedRow& row : rows_)
        std::swap(row.cells[ia], row.cells[ib]);
    std::swap(modes_[ia - 1], modes_[ib - 1]);
}

void FailedRules::Delete()
{
    if (!IsMode(currentColumn_))
        return;
    // Carries the current mode to the end by neighbour swaps and drops it there: with A, B, C, D
    // and column 2 current the order becomes A, C, D, B, and B goes.
    for (int column = currentColumn_; column < ModesShown(); ++column)
        SwapColumns(column, column + 1);
    const std::size_t freed = modes_.size();
    modes_.pop_back();
    headers_[freed] = NumberHeading(static_cast<int>(freed));
    for (FailedRow& row : rows_)
        row.cells[freed] = kNone;
    currentColumn_ = std::max(1, ModesShown());
    MarkChanged();
}

void FailedRules::MoveLeft()
{
    if (!IsMode(currentColumn_) || currentColumn_ == 1)
        return;
    SwapColumns(currentColumn_ - 1, currentColumn_);
    --currentColumn_;
    MarkChanged();
}

void FailedRules::MoveRight()
{
    if (!IsMode(currentColumn_) || currentColumn_ == ModesShown())
        return;
    SwapColumns(currentColumn_, currentColumn_ + 1);
    ++currentColumn_;
    MarkChanged();
}

FailedRules::HeaderAction FailedRules::HeaderClicked(int column)
{
    if (column < 1 || column > kMaxFailureModes)
        return HeaderAction::None;
    currentColumn_ = column;
    if (IsMode(column))
        return HeaderAction::EditParameters;
    if (!Add() || !IsMode(column))
        return HeaderAction::None;
    // ApplyParameters writes all the fields, so the present ones are read first and only name and
    // weight are replaced.
    FailureParameters parameters = Parameters(column);
    parameters.name = "failure " + std::to_string(column);
    FormatSpiceValue(kBrowserExtraDecimals, parameters.weight, 1.0);
    ApplyParameters(column, parameters);
    return HeaderAction::Added;
}

FailureParameters FailedRules::Parameters(int mode) const
{
    if (!IsMode(mode))
        return {};
    const Failure& f = *modes_[static_cast<std::size_t>(mode) - 1];
    // The values go in by position and have to follow the member order of FailureParameters: note
    // lands in description, stuckSource in stuckExpression.
    return {f.name, f.note, f.shortResistance, f.openResistance, f.stuckResistance, f.stuckSource, f.weight};
}

void FailedRules::ApplyParameters(int mode, const FailureParameters& p)
{
    if (!IsMode(mode))
        return;
    Failure& f = *modes_[static_cast<std::size_t>(mode) - 1];
    f.name = p.name;
    f.note = p.description;
    f.shortResistance = p.shortResistance;
    f.openResistance = p.openResistance;
    f.stuckResistance = p.stuckResistance;
    f.stuckSource = p.stuckExpression;
    f.weight = p.weight;
    headers_[static_cast<std::size_t>(mode)] = p.name;
    currentColumn_ = mode;
    MarkChanged();
}

// Writes the set cells of one column as changed rows in grid order, reusing the objects already
// there. The failure's resistance and source texts must be in place, since FillPinItem copies
// them.
void FailedRules::StoreColumn(int n, Failure& failure) const
{
    if (n < 1 || n > kMaxFailureModes)
        return;
    std::size_t filled = 0;
    for (const FailedRow& row : rows_) {
        const std::string& cell = row.cells[static_cast<std::size_t>(n)];
        if (cell.empty() || cell == kNone)
            continue;
        if (failure.items.size() <= filled)
            failure.items.resize(filled + 1);
        if (!failure.items[filled])
            failure.items[filled] = std::make_unique<Failed_params>();
        Failed_params& item = *failure.items[filled++];
        item.key = row.key;
        if (row.pin) {
            FillPinItem(item, cell, failure);
        } else {
            item.kind = fkind::ParamChange;
            item.text2 = cell;
        }
    }
    // Cuts what earlier, longer contents left over: five stored rows and three set cells leave
    // three.
    failure.items.resize(filled);
}

int FailedRules::FindOverriddenModelRow(int start, std::string& text) const
{
    if (!IsMode(currentColumn_))
        return -1;
    for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < rows_.size(); ++i) {
        const std::string& cell = rows_[i].cells[static_cast<std::size_t>(currentColumn_)];
        if (rows_[i].modelRow && cell != kNone) {
            text = cell;
            // This is an index into rows_, not a key; a search goes on from the result plus one.
            return static_cast<int>(i);
        }
    }
    return -1;
}

const FailedRow* FailedRules::RowOfKey(int key) const
{
    for (const FailedRow& row : rows_)
        if (row.key == key)
            return &row;
    return nullptr;
}

void FailedRules::SetCellValue(std::string& text, int key)
{
    const FailedRow* row = RowOfKey(key);
    if (!row || !IsMode(currentColumn_))
        return;
    if (key == part_.modelNameRow && key < part_.instanceRowCount) {
        // The faulted model carries the overridden model rows under a name
        // of the part's own; without overrides the part keeps its model.
        std::string unused;
        if (FindOverriddenModelRow(0, unused) >= 0)
            text = part_.refDes + "_Fail";
        return;
    }
    const std::string& cell = row->cells[static_cast<std::size_t>(currentColumn_)];
    // Pin rows keep their text here; their failure is reported through FailureItemKind.
    if (!row->pin && cell != kNone)
        text = cell;
}

std::string FailedRules::PreviewText()
{
    std::string text;
    part_.GetNetlistText(text, IsMode(currentColumn_) ? currentColumn_ : 0);
    return text;
}

bool FailedRules::FailureItemKind(int key, int n, std::string& name) const
{
    const FailedRow* row = RowOfKey(key);
    if (!row || !row->pin || !IsMode(n))
        return false;
    const std::string& cell = row->cells[static_cast<std::size_t>(n)];
    // A pin cell can hold a text that is no pin word, since Load copies the value of a parameter
    // change as it is; such a cell is not answered.
    if (cell != kNone && PinKind(cell) == 0)
        return false;
    // An untouched pin still gives true, with an empty name.
    name = cell == kNone ? std::string() : cell;
    return true;
}

bool FailedRules::HasCurrentMode() const
{
    return IsMode(currentColumn_);
}

bool FailedRules::FillFailure(int n, Failure& failure) const
{
    if (!IsMode(n))
        return false;
    CopyTexts(*modes_[static_cast<std::size_t>(n) - 1], failure);
    StoreColumn(n, failure);
    return true;
}

void FailedRules::StoreIntoPart()
{
    part_.failures.clear();
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        // Updates the page's own record first; the part then gets a clone, so the page can be
        // edited and stored again without sharing objects with it.
        StoreColumn(static_cast<int>(i) + 1, *modes_[i]);
        part_.failures.push_back(CloneFailure(*modes_[i]));
    }
    // These follow the shown modes directly: of 34 modes, deleting one leaves 31 shown and 2 after
    // them, 33 in all.
    for (const auto& kept : beyond_)
        part_.failures.push_back(CloneFailure(*kept));
    MarkChanged();
}

int FailedRules::ApplyToSimilarParts()
{
    StoreIntoPart();
    const std::vector<Part*> similar = SimilarPartsOf(part_);
    for (Part* other : similar) {
        // Shorter lists grow with null slots, which are filled below; longer ones are cut to this
        // page's modes. The modes in beyond_ are not passed on.
        other->failures.resize(modes_.size());
        for (std::size_t i = 0; i < modes_.size(); ++i) {
            if (!other->failures[i])
                other->failures[i] = std::make_unique<Failure>();
            CopyTexts(*modes_[i], *other->failures[i]);
            StoreColumn(static_cast<int>(i) + 1, *other->failures[i]);
        }
    }
    return static_cast<int>(similar.size());
}

} // namespace browser::pages
