// A custom tool bar on screen: draws the buttons its model (ToolBarModel)
// places, holds a drop-down list for each list-box record, presses and
// clicks buttons, shows tool tips and prompts, and in customize mode takes
// drags from the Customize dialog's palette and drags its own buttons to
// other places or off the bar. The program gives the pictures of its
// strips, its command texts and states.
#pragma once

#include "common/dialogs/tool_bar_model.h"

#include <QComboBox>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvalen {

// The mime type of a button record dragged onto the bar: the record's 16
// bytes followed by the source index on the bar (-1 from the palette).
inline constexpr const char* kButtonRecordMime = "application/x-korvalen-toolbar-button";

// The owner's notifications: 0 pressed, 1 released, 3 list box created,
// 4 list box about to be destroyed.
struct ToolBarNotification {
    std::uint32_t id = 0;
    int code = 0;
    QComboBox* listBox = nullptr;
};

class CCustomToolBar : public QWidget {
public:
    // profile: the program's profile; barId: the bar's control id.
    CCustomToolBar(std::string profile, int barId, QWidget* parent = nullptr);
    ~CCustomToolBar() override;

    ToolBarModel& model() { return model_; }
    const ToolBarModel& model() const { return model_; }

    void SetCommandHandler(std::function<void(std::uint32_t)> handler) { command_ = std::move(handler); }
    void SetNotifyHandler(std::function<void(const ToolBarNotification&)> handler) { notify_ = std::move(handler); }
    // Told the prompt of a pressed button, and "" when the press ends.
    void SetPromptHandler(std::function<void(const std::string&)> handler) { prompt_ = std::move(handler); }
    void SetStateProvider(std::function<CommandState(std::uint32_t)> provider) { state_ = std::move(provider); }
    // The picture of a strip's image at the bar's image size.
    void SetGlyphSource(std::function<QPixmap(int strip, int image, QSize size)> source);
    // The picture of a record: its strip image or its bitmap file.
    QPixmap Glyph(const ButtonRecord& record) const;

    // Loads the file images (false when one cannot be read; the others
    // still load) and hands the files to the model.
    bool SetFileBitmaps(const std::vector<std::string>& paths, const std::vector<std::string>& descriptions,
                        const std::vector<unsigned>& ids, const std::string& folder);
    bool LoadState(const std::vector<ButtonRecord>& defaults);
    void SaveState() { model_.SaveState(); }
    bool Revert();
    bool QuerySaveChanges(const std::string& caption) { return model_.QuerySaveChanges(caption); }
    // Button and picture sizes; lays the bar out again.
    void SetSizes(QSize button, QSize image);
    // One button per id (0 a separator), pictures of strip 0 in order.
    void SetButtonIDs(const std::vector<std::uint32_t>& ids);

    void SetHorizontal(bool horizontal);
    bool horizontal() const { return horizontal_; }
    // Places the items again (after every edit) and fits the list boxes.
    void Relayout();
    // Asks the owner for every button's state (greyed, checked).
    void UpdateCommandStates();

    // --- customizing
    void SetCustomizeMode(bool on);
    bool customizeMode() const { return customize_; }
    // Frames the button of the id (0: none).
    void SetHighlight(std::uint32_t id);
    std::uint32_t highlight() const { return highlight_; }
    // Told when a button of the bar is picked in customize mode, or (0)
    // when the picked button was dragged off and deleted.
    void SetSelectionHandler(std::function<void(std::uint32_t)> handler) { selected_ = std::move(handler); }
    const DropMarker& marker() const { return marker_; }

    QComboBox* ListBoxOf(std::uint32_t id) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where a drop would go and applying it, as the drop events do.
    void ShowMarker(QPoint p);
    void HideMarker(bool deleting);
    bool DropRecord(const ButtonRecord& record, int sourceIndex);

protected:
    // Whether a button whose command nothing handles is greyed (the tool
    // palette keeps such buttons active).
    void SetGreyUnhandled(bool grey) { greyUnhandled_ = grey; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawButton(QPainter& painter, const ButtonRecord& record, const QRect& rect) const;
    void SyncListBoxes();
    void DestroyListBox(std::uint32_t id);
    void StartBarDrag(int index);
    void Notify(std::uint32_t id, int code, QComboBox* list = nullptr);

    ToolBarModel model_;
    std::vector<QPixmap> fileImages_;
    std::map<std::uint32_t, QComboBox*> listBoxes_;
    std::function<void(std::uint32_t)> command_;
    std::function<void(const ToolBarNotification&)> notify_;
    std::function<void(const std::string&)> prompt_;
    std::function<CommandState(std::uint32_t)> state_;
    std::function<void(std::uint32_t)> selected_;
    std::function<QPixmap(int, int, QSize)> glyphs_;
    bool greyUnhandled_ = true;
    bool horizontal_ = true;
    bool customize_ = false;
    std::uint32_t highlight_ = 0;
    DropMarker marker_;
    int dragIndex_ = -1;
    int resizeIndex_ = -1;
    QPoint downPoint_;
    bool droppedOnBar_ = false;
    QSize size_;
};

} // namespace korvalen
