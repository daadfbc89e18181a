// CSpecialToolBar: a custom tool bar that a drawing window's splitter
// places in its scroll bars' room (the tool palette and the layer bar).
// It takes no room from the frame's own docking; its tool tips, when
// wished, are on only while the splitter shows it; a button whose command
// nothing handles stays active.
#pragma once

#include "common/dialogs/ui/custom_tool_bar.h"

#include <QRect>

#include <optional>
#include <string>

namespace schematic {

class CSpecialToolBar : public korvalen::CCustomToolBar {
public:
    // splitter: the window that places the bar (the bar's parent when
    // none other is given); toolTips: whether the bar shows tool tips.
    CSpecialToolBar(std::string profile, int barId, QWidget* splitter, bool toolTips);

    QWidget* splitter() const { return splitter_; }
    // The length the bar takes along its scroll bar.
    int GetLength() const;
    // Where the splitter puts the bar now; nullopt hides it.
    void PlaceAt(const std::optional<QRect>& place);
    bool toolTipsOn() const { return tipsOn_; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* splitter_;
    bool tipsWished_;
    bool tipsOn_ = false;
};

// The drawing window's tool palette: vertical, 13 tool buttons of 17 x 17
// pixels with 13 x 13 pictures, tool tips.
CSpecialToolBar* CreateToolPalette(const std::string& profile, QWidget* splitter);
// The layer bar: horizontal, the active-layer list (2001, 150 pixels, made
// at once: ListBoxOf(2001) gives it), a separator and View Layer.
CSpecialToolBar* CreateLayerBar(const std::string& profile, QWidget* splitter);

} // namespace schematic
