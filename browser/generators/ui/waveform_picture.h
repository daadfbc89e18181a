// The picture beside a parameter page's fields: the kind's waveform drawn
// in code (one period or so, with its axes), in place of a picture file.
#pragma once

#include "browser/generators/parameter_page.h"

#include <QWidget>

namespace browser::generators {

class WaveformPictureWidget : public QWidget {
public:
    WaveformPictureWidget(WaveformPicture picture, QWidget* parent);
    QSize sizeHint() const override { return {300, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaveformPicture picture_;
};

// The waveform's shape as values from -1 to 1 at x from 0 to 1.
double WaveformShape(WaveformPicture picture, double x);

} // namespace browser::generators
