// The start-up splash window: a picture over the main frame for three
// seconds, or until a key or mouse button goes down (that input is
// swallowed).
#pragma once

#include "schematic/shell/splash.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace drav5 {

class CStartupSplashWnd : public QWidget {
public:
    // Shows itself centred on owner (on the screen while the owner is hidden).
    CStartupSplashWnd(SplashState& state, QWidget* owner);
    ~CStartupSplashWnd() override;

    void HideSplash();
    // The picture drawn for the splash (its notice included).
    static QPixmap MakePicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SplashState& m_state;
    QPixmap m_picture;
    QTimer m_timer;
};

} // namespace drav5
