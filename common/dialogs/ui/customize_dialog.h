// A custom tool bar's Customize dialog: a category list, a palette of the
// category's buttons to drag onto the bar, the picked button's description,
// and Close, Revert and Help. The bar is in customize mode while the dialog
// lives; every edit goes into the bar at once.
#pragma once

#include "common/dialogs/tool_bar_model.h"
#include "common/dialogs/ui/custom_tool_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <vector>

namespace korvalen {

// The palette of one category: buttons placed row by row; a click picks a
// button, a drag carries its record to the bar.
class CustomizePalette : public QWidget {
public:
    CustomizePalette(CCustomToolBar& bar, QWidget* parent);
    void SetRecords(std::vector<ButtonRecord> records);
    void SetSelected(std::uint32_t id);
    std::uint32_t selected() const { return selected_; }
    void SetPickHandler(std::function<void(std::uint32_t)> handler) { picked_ = std::move(handler); }
    // The palette item under a point (its command id, 0 none).
    std::uint32_t HitTest(QPoint p) const;
    QSize sizeHint() const override { return {300, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::vector<BarRect> Places() const;

    CCustomToolBar& bar_;
    std::vector<ButtonRecord> records_;
    std::uint32_t selected_ = 0;
    QPoint down_;
    bool pressing_ = false;
    std::function<void(std::uint32_t)> picked_;
};

class CCustomizeToolBarDlg : public QDialog {
public:
    CCustomizeToolBarDlg(CCustomToolBar& bar, std::vector<CustomizeCategory> categories, QWidget* parent = nullptr);
    ~CCustomizeToolBarDlg() override;

    QComboBox* categoryList() const { return category_; }
    CustomizePalette* palette() const { return palette_; }
    QLabel* description() const { return description_; }
    QPushButton* revertButton() const { return revert_; }
    // Help is offered only with a handler.
    void SetHelpHandler(std::function<void()> handler);
    QPushButton* helpButton() const { return helpButton_; }

    // Picks a command: frames it on the bar (inBar) or in the palette and
    // shows its description.
    void Select(std::uint32_t id, bool inBar);

private:
    void ShowCategory(int index);
    void PlaceBesideBar();

    CCustomToolBar& bar_;
    std::vector<CustomizeCategory> categories_;
    QComboBox* category_ = nullptr;
    CustomizePalette* palette_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* revert_ = nullptr;
    std::function<void()> help_;
    QPushButton* helpButton_ = nullptr;
    bool selectionInPalette_ = false;
};

} // namespace korvalen
