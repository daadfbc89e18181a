// The Command and Output windows on screen: `CEditBar` is the inside of a
// QDockWidget: a title row with a button that hides the bar and one that
// hides or shows the other edit bars of the same side, over a plain-text
// editor. Qt's dock separators do the edge dragging; the bar keeps the
// shares of its side when bars are hidden and shown again.
#pragma once

#include "viewer/shell/edit_bar.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>

namespace viewershell {

class CEditBar : public QWidget {
public:
    // id: kCommandBarId or kOutputBarId (its title and prompt follow it).
    CEditBar(int id, bool showTitle, QWidget* parent = nullptr);

    int Id() const { return id_; }
    QPlainTextEdit* Editor() const { return edit_; }
    QToolButton* HideButton() const { return hide_; }
    QToolButton* ToggleButton() const { return toggle_; }
    ToggleArrow GetToggleArrow() const { return arrow_; }

    // The whole text (CR LF lines) and setting it, for the script commands.
    std::string Text() const;
    void SetText(const std::string& text);
    // Loads a script file into the window; false (and a message) when it
    // cannot be read.
    bool LoadFile(const std::string& path);
    // Appends output within the text limit; see AppendEditText.
    bool AppendText(const std::string& text);
    void SetTextLimit(std::size_t limit) { limit_ = limit; }
    // Asks about an output longer than the window; by default a box with
    // the buttons "Beginning", "End" and "Cancel".
    void SetOversizeAsker(OversizeAsker ask) { ask_ = std::move(ask); }
    // Told of every change of the text (the main frame marks the script).
    void SetChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // Hides the bar's dock; the others of its side take its room.
    void HideBar();
    // Shows the bar's dock again; the visible bars of its side then share
    // the side equally once.
    void ShowBar();
    // Shows the other edit bars of the side when all are hidden, else hides them.
    void ToggleOthers();
    // Brings the toggle button up to date: shown only with another edit bar
    // on the side, its arrow by the others' visibility.
    void UpdateToggleButton();

    // The dock holding this bar, and the edit bars docked on the same side.
    QDockWidget* Dock() const;
    std::vector<CEditBar*> OthersOnSide() const;

private:
    void ReshareSide();

    int id_;
    std::size_t limit_ = kDefaultEditTextLimit;
    OversizeAsker ask_;
    std::function<void()> changed_;
    QLabel* title_ = nullptr;
    QToolButton* toggle_ = nullptr;
    QToolButton* hide_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
    ToggleArrow arrow_ = ToggleArrow::Right;
};

// Puts the bar into a new dock of the frame at the area, beside the edit
// bars already there (side by side along the side).
QDockWidget* DockEditBar(QMainWindow& frame, CEditBar* bar, Qt::DockWidgetArea area);

} // namespace viewershell
