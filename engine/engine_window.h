// The engine's window: a thin Qt layer over EngineWindowModel (see
// engine_window_model.h). It shows the netlist's name, the state, the
// analysis with a progress bar and the messages that go to the listing, and
// hands its buttons Run, Pause, Stop and Close to the model. It follows the
// model whenever its process serves its events (a timer compares the
// model's revision). The program shows it in a process of its own
// (window_services.h); tests show it beside the run.
#pragma once

#include "engine/window_services.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace engine {

class EngineWindow : public QWidget, public EngineWindowFront {
public:
    explicit EngineWindow(EngineWindowModel& model, QWidget* parent = nullptr);

    // EngineWindowFront
    void refresh() override;
    void close() override;
    bool seen() const override;
    bool needsEventLoop() const override { return true; }

    // Called once the user has closed the window (after its question).
    std::function<void()> onClosed;

    // Shows the window in the middle of the screen under the pointer, held
    // inside that screen's available area (with its frame once the window
    // manager has framed it), so that no part of it is off the screen.
    void showOnScreen();

    // The window's fixed start size (the reference rendering's size).
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 380;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Moves (and, on a small screen, shrinks) the window so that its frame
    // lies inside the available area of its screen.
    void fitOnScreen();

private:
    EngineWindowModel& model_;
    QLabel* name_;
    QLabel* state_;
    QLabel* analysis_;
    QProgressBar* progress_;
    QPlainTextEdit* messages_;
    QPushButton* run_;
    QPushButton* pause_;
    QPushButton* stop_;
    QPushButton* closeButton_;
    QTimer* follow_;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
    std::size_t shownMessages_ = 0;
    bool closing_ = false; // closed by the run, without the question
};

} // namespace engine
