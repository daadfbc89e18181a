// The item characteristics windows: the "Drawing Item Colors" sheet and the
// one-item dialogs ("Part", "Wire", "Bus", "Art" and "Label
// Characteristics"), thin layers over characteristics.h. Controls carry
// their ids as object names ("1016", "1020", ...).
#pragma once

#include "schematic/dialogs/characteristics.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QTabWidget;
class QWidget;

namespace schematic {

// Asks for a colour starting from the one given; false when cancelled.
using ColorChooser = std::function<bool(QWidget* owner, std::uint32_t& colour)>;
// The system colour dialog.
bool ChooseColorWithSystemDialog(QWidget* owner, std::uint32_t& colour);

class CItemCharsDlg : public QDialog {
public:
    static constexpr int kDefaultButton = 12321;
    static constexpr int kUseParentBox = 1020;

    CItemCharsDlg(const std::string& caption, CDravDrawing& drawing, CDravPage& page, QWidget* parent = nullptr);
    int DoModal();
    ItemCharsSheet& Sheet() { return m_sheet; }
    // Tests put their own chooser here.
    ColorChooser chooseColor = ChooseColorWithSystemDialog;

    void accept() override;
    // Refreshes every control from the sheet.
    void Refresh();

private:
    QWidget* MakePage(const std::vector<std::pair<int, ItemChars::Word>>& swatches, bool labelsPage);
    void PickColor(ItemChars::Word word);

    ItemCharsSheet m_sheet;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_useParent = nullptr;
    std::vector<std::pair<QAbstractButton*, ItemChars::Word>> m_colorButtons;
    std::vector<std::pair<QCheckBox*, ItemChars::Word>> m_switches;
    std::vector<std::pair<QWidget*, ItemChars::Word>> m_swatches;
};

class CItemCharsOneDlg : public QDialog {
public:
    // The use-parent boxes of the five dialogs.
    static int UseParentId(CharsDialogKind kind);

    CItemCharsOneDlg(const SingleItemChars& model, QWidget* parent = nullptr);
    int DoModal();
    const SingleItemChars& Model() const { return m_model; }
    ColorChooser chooseColor = ChooseColorWithSystemDialog;
    void Refresh();

private:
    void PickColor(ItemChars::Word word);

    SingleItemChars m_model;
    QCheckBox* m_useParent = nullptr;
    QCheckBox* m_visible = nullptr;
    std::vector<std::pair<QAbstractButton*, ItemChars::Word>> m_colorButtons;
    std::vector<QWidget*> m_swatches;
};

// Runs the one-item dialog that the caption names over the parent's record
// and the item's record (`edited` in: the item's own record or the
// parent's; out: the working record). 1 on OK, 2 on Cancel.
int RunItemCharsDialog(QWidget* parent, const std::string& caption, const ItemChars& inherited, ItemChars& edited,
                       bool hasOwn, std::optional<ItemChars::Word> labelWord = std::nullopt);

} // namespace schematic
