// The notice "MARRIKS is processing your netlist" that a document shows while
// the launcher prepares a run it requested. The document keeps whether it is
// shown; the window that shows it comes from the user interface
// (BrowserUi::MakeLauncherStatusView), and without one the state is all
// there is.
#pragma once

#include <memory>

namespace browser {

class BrowserUi;

// The window of the notice.
class LauncherStatusView {
public:
    virtual ~LauncherStatusView() = default;
    virtual void Show(bool shown) = 0;
};

class LauncherStatus {
public:
    // Shows the notice for 1, hides it for any other value; remembers it.
    // The window, the first time one is needed, comes from ui.
    void ShowStatus(int flag, BrowserUi& ui);
    // The notice is shown (the last ShowStatus had 1).
    bool IsShown() const { return visible == 1; }
    // Its window, made when the notice first shows (null without one).
    LauncherStatusView* view() const { return view_.get(); }

    int visible = 0;

private:
    std::unique_ptr<LauncherStatusView> view_;
};

} // namespace browser
