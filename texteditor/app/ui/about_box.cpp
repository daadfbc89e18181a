/*
 * Builds a dialog with two panels, of which one shows at a time. The constructor makes both at
 * once and hides the second, and OnMore flips view_ and derives both visibilities from it. The
 * pictures are painted when the dialog is built, so no image file has to be found at run time.
 */
#include "texteditor/app/ui/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace texteditor {

namespace {

// A few netlist lines on a sheet, the program's picture.
QPixmap SheetPicture(int width, int height, bool withCircuit)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(250, 250, 240));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 120), 2));
    // The 2-pixel pen is centred on the rectangle's edge. At width 160 the right edge runs at 1 +
    // 157 = 158, so the stroke still lies inside the pixmap.
    p.drawRect(1, 1, width - 3, height - 3);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(11);
    p.setFont(mono);
    const char* lines[] = {"* amplifier", "R1 in out 1k", "C1 out 0 1u", ".tran 1u 1m", ".end"};
    int y = 18;
    for (const char* line : lines) {
        p.drawText(10, y, QString::fromLatin1(line));
        y += 15;
    }
    // Five text lines leave y at 18 + 5 * 15 = 93, so the circuit starts at 103 and its lowest
    // stroke is at 143. That fits a sheet 200 high but not one 100 high.
    if (withCircuit) {
        // A resistor and a capacitor to ground.
        const int base = y + 10;
        QPolygon zigzag;
        zigzag << QPoint(10, base) << QPoint(30, base);
        // The six corners run from x = 35 to x = 75 in steps of 8, alternately 8 above and 8 below
        // the base line.
        for (int i = 0; i < 6; ++i)
            zigzag << QPoint(35 + i * 8, base + (i % 2 ? 8 : -8));
        zigzag << QPoint(85, base) << QPoint(110, base);
        p.drawPolyline(zigzag);
        p.drawLine(110, base, 110, base + 20);
        p.drawLine(98, base + 20, 122, base + 20);
        p.drawLine(98, base + 26, 122, base + 26);
        p.drawLine(110, base + 26, 110, base + 40);
        p.drawLine(102, base + 40, 118, base + 40);
    }
    return pixmap;
}

} // namespace

CLexmoAboutDlg::CLexmoAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Lexmo"));
    first_ = new QWidget(this);
    auto* picture = new QLabel(first_);
    picture->setPixmap(SheetPicture(160, 100, false));
    auto* name = new QLabel(QStringLiteral("Lexmo5"), first_);
    QFont nameFont(QStringLiteral("Times New Roman"));
    nameFont.setPixelSize(31);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    auto* version = new QLabel(tr("Version\n%1").arg(QString::fromLatin1(kLexmoVersion)), first_);
    QFont versionFont(QStringLiteral("Times New Roman"));
    versionFont.setPixelSize(19);
    version->setFont(versionFont);
    version->setAlignment(Qt::AlignCenter);
    auto* notice = new QLabel(tr("Korvalen\nCircuit design suite\nText editor"), first_);
    notice->setAlignment(Qt::AlignCenter);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(notice);
    auto* firstLayout = new QHBoxLayout(first_);
    firstLayout->addWidget(picture);
    firstLayout->addLayout(texts);

    second_ = new QLabel(this);
    second_->setPixmap(SheetPicture(300, 200, true));
    second_->hide();

    auto* more = new QPushButton(tr("More"), this);
    auto* done = new QPushButton(tr("Done"), this);
    // As the default button, Done takes the Enter key, which ends the dialog as accepted.
    done->setDefault(true);
    connect(more, &QPushButton::clicked, this, &CLexmoAboutDlg::OnMore);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(more);
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first_);
    layout->addWidget(second_);
    layout->addLayout(buttons);
}

void CLexmoAboutDlg::OnMore()
{
    // Both visibilities follow from view_, so the two panels cannot show together.
    view_ = view_ == 1 ? 2 : 1;
    first_->setVisible(view_ == 1);
    second_->setVisible(view_ == 2);
}

} // namespace texteditor
