// The rules of the "Tolerance/Sweep/Optimize" page: a grid of the part's
// rows with the columns "I", "Lot Tol.", "Case Tol.", "Sweep", "Optimize"
// and "Disable". The grid loads from the part, takes edits, answers the part
// model while it writes the part's preview (each row's text gains the
// tolerance, sweep or optimiser text of the column being edited, and
// tolerance rows give ".TOL" lines), and stores back into the part on OK.
#pragma once

#include "browser/pages/page_rows.h"
#include "browser/parts/part.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browser::pages {

namespace montecol {
constexpr int I = 0;
constexpr int Lot = 1;
constexpr int Case = 2;
constexpr int Sweep = 3;
constexpr int Optimize = 4;
constexpr int Off = 5;
constexpr int Count = 6;
} // namespace montecol

// Column headings of the values grid; the off column's is "Disable".
extern const std::array<const char*, montecol::Count> kMonteColumnTitles;

struct MonteRow : PageRow {
    // The grid mode: -1 rows are passed over by the editor.
    std::int32_t gridMode = 0;
    std::array<std::string, montecol::Count> cells;
    // An enabled row's off cell begins with "-".
    bool Enabled() const { return !CellGiven(cells[montecol::Off]); }
};

struct SpecifiedChecks {
    bool tolerance = false;
    bool sweep = false;
    bool optimize = false;
};

class MonteRules : public PartPreviewPage {
public:
    // The Parameter Value dialog for a row that has no value: the row's name
    // in, the value out; nothing when cancelled.
    using ValueAsker = std::function<std::optional<std::string>(const std::string& rowName)>;
    // Keeps an asked value elsewhere (the Label page's list when it is
    // open); false, or none: the value goes into the part.
    using ValueKeeper = std::function<bool(int key, const std::string& text)>;

    // The part consults the rules while they are its tolerance page and its
    // current page (a page widget that owns them forwards instead).
    explicit MonteRules(Part& part);
    ~MonteRules() override;
    MonteRules(const MonteRules&) = delete;
    MonteRules& operator=(const MonteRules&) = delete;

    // Fills the grid from the part; the current cell becomes the first
    // instance row's Lot Tol.
    void Load();
    const std::vector<MonteRow>& Rows() const { return rows_; }
    const std::string& Cell(int row, int column) const;
    int CurrentRow() const { return currentRow_; }
    int CurrentColumn() const { return currentColumn_; }
    void SetCurrent(int row, int column);
    // A column heading click: columns 1 to 4 become current.
    void HeadingClicked(int column);

    // Stores a typed text into a cell; a number cell refuses an invalid
    // SPICE number (false, kInvalidSpiceValue). Leading blanks go, at most
    // 255 characters are kept, an empty text becomes "-".
    bool CommitText(int row, int column, const std::string& text, std::string* error = nullptr);
    // Switches a row's off column between "-" and "off".
    void ToggleOff(int row);

    // The run kind the preview is written with for the current column.
    int PreviewMode() const;
    // The part's netlist text as the preview shows it (the page current).
    std::string PreviewText();
    SpecifiedChecks Specified() const;
    // Whether the preview needs the part's private model; fills its name.
    bool NeedsPrivateModel();
    const std::string& PrivateModelName() const { return privateModelName_; }
    // The part model hands each row's text; the page adds its column's text.
    void SetCellValue(std::string& text, int key);

    // OK, Next Part and Prev Part: the grid into the part.
    void StoreIntoPart();
    // "Apply to All Similar Parts": the question for the current column, or
    // null when the column has none.
    const char* ApplyQuestion() const;
    // Gives the current column's values to every live part of the document's
    // current configuration with this part's letter, "Type" and ".Model".
    // Returns how many parts took them.
    int ApplyToSimilarParts();

    ValueAsker askValue;
    ValueKeeper keepValue;

    // PartPreviewPage
    Kind kind() const override { return Kind::Tolerance; }
    void RewriteValue(int key, std::string& value) override { SetCellValue(value, key); }
    bool IncludeModelText() const override { return PreviewMode() != 0; }
    int RunKind() const override { return PreviewMode(); }
    std::string ToleranceLines() const override;

private:
    MonteRow* RowOfKey(int key);
    void LoadCells(MonteRow& row) const;
    std::string PrivateNameFor(int mode) const;
    void AddTolerance(std::string& text, MonteRow& row);
    void AddOptimize(std::string& text, MonteRow& row);
    void AskValue(std::string& text, const MonteRow& row);
    void StoreRow(Part& target, const MonteRow& row, int column) const;

    Part& part_;
    std::vector<MonteRow> rows_;
    std::vector<std::string> toleranceLines_;
    std::string privateModelName_;
    int currentRow_ = 0;
    int currentColumn_ = montecol::Lot;
    bool inSetCellValue_ = false;
};

} // namespace browser::pages
