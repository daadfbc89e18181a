// The rules of the "Failure Modes" page: a grid of the part's rows with one
// column per failure mode (up to 32). Pin rows take "Open", "Short",
// "Stuck" or "OpenS"; other rows take an overriding value. The page works
// on copies of the part's failure modes, answers the part model while it
// writes the preview of the current mode, and stores the modes into the
// part on OK (Cancel leaves the part as it was).
#pragma once

#include "browser/pages/page_rows.h"
#include "browser/parts/part.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace browser::pages {

constexpr int kMaxFailureModes = 32;

struct FailedRow : PageRow {
    // Column 0 is the row column; columns 1 to 32 are the modes.
    std::array<std::string, kMaxFailureModes + 1> cells;
};

// What the Failure Parameters dialog shows and edits of one mode.
struct FailureParameters {
    std::string name;
    std::string description;
    std::string shortResistance;
    std::string openResistance;
    std::string stuckResistance;
    std::string stuckExpression;
    std::string weight;
};

// The words a pin row's cell takes.
extern const std::array<const char*, 5> kPinWords;

class FailedRules : public PartPreviewPage {
public:
    // The part consults the rules while they are its failure page and its
    // current page (a page widget that owns them forwards instead).
    explicit FailedRules(Part& part);
    ~FailedRules() override;
    FailedRules(const FailedRules&) = delete;
    FailedRules& operator=(const FailedRules&) = delete;

    void Load();
    const std::vector<FailedRow>& Rows() const { return rows_; }
    const std::string& Cell(int row, int column) const;
    const std::string& Header(int column) const;
    int ModesShown() const { return static_cast<int>(modes_.size()); }
    int CurrentColumn() const { return currentColumn_; }
    void SetCurrentColumn(int column);
    // Stores an edited cell of a mode column; a pin row takes one of the
    // five words, a number row a valid SPICE number (false with error).
    bool CommitText(int row, int column, const std::string& text, std::string* error = nullptr);

    // "Add": one more mode, its column "-"; refused at 32 with the message.
    bool Add(std::string* error = nullptr);
    // "Del": the current mode goes, the later ones move one column left.
    void Delete();
    // "<<" and ">>": the current mode changes places with its neighbour.
    void MoveLeft();
    void MoveRight();
    // A click on a column heading: a column beyond the modes adds one (with
    // weight 1, no dialog); a mode's column asks for its parameters.
    enum class HeaderAction { None, Added, EditParameters };
    HeaderAction HeaderClicked(int column);
    FailureParameters Parameters(int mode) const;
    // The accepted Failure Parameters dialog.
    void ApplyParameters(int mode, const FailureParameters& parameters);

    // Column n into the failure's changed rows.
    void StoreColumn(int n, Failure& failure) const;
    // The first model row from start on whose cell of the current column is
    // overridden (its text in text); -1 when none.
    int FindOverriddenModelRow(int start, std::string& text) const;
    // The part model hands a row's text; the current mode's override comes back.
    void SetCellValue(std::string& text, int key);
    // The part's netlist text for the current mode (the page current).
    std::string PreviewText();
    // OK, Next Part, Prev Part: the modes into the part.
    void StoreIntoPart();
    // "Apply failure modes to similar parts" after its question was answered
    // Yes: stores the page, then gives the modes to every similar part.
    int ApplyToSimilarParts();
    static constexpr const char* kApplyQuestion = "Apply these Failure Modes to All similar parts";

    static bool EditsFailureModes() { return true; }

    // PartPreviewPage
    Kind kind() const override { return Kind::Failure; }
    void RewriteValue(int key, std::string& value) override { SetCellValue(value, key); }
    bool FailureItemKind(int key, int n, std::string& name) const override;
    bool HasCurrentMode() const override;
    bool FillFailure(int n, Failure& failure) const override;

private:
    bool IsMode(int column) const { return column >= 1 && column <= ModesShown(); }
    void SwapColumns(int a, int b);
    void MarkChanged();
    const FailedRow* RowOfKey(int key) const;

    Part& part_;
    std::vector<FailedRow> rows_;
    std::array<std::string, kMaxFailureModes + 1> headers_;
    // The modes as edited, with their texts and stored changed rows.
    std::vector<std::unique_ptr<Failure>> modes_;
    // Modes of the part beyond the 32 the page shows, kept as they were.
    std::vector<std::unique_ptr<Failure>> beyond_;
    int currentColumn_ = 1;
};

} // namespace browser::pages
