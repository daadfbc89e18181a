/*
 * Puts together the About box as a tab widget over an OK button. The constructor prepares the two
 * fonts, then has one method build each page and hands the pages to the tabs in a fixed order,
 * which is what firstPage counts. The components page also fills fields_, from which
 * ComponentField answers later. The maker's mark is painted at run time, so no image resource is
 * needed.
 */
#include "viewer/shell/ui/about_sheet_dialog.h"

#include "common/dialogs/ui/about_sheet_parts.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace viewershell {
namespace {

// The maker's mark, drawn here: a ring with a trace crossing it.
QPixmap maker_logo()
{
    QPixmap logo(96, 96);
    // A new pixmap has undefined contents, so it is cleared before painting; transparency lets the
    // page show through around the ring.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 80, 150), 6));
    // The pen is 6 wide and centred on the outline, so the ring covers 5 to 91 of the 96 pixels
    // and is not cut off at the edges.
    painter.drawEllipse(QRectF(8, 8, 80, 80));
    painter.setPen(QPen(QColor(200, 90, 30), 4));
    QPainterPath trace;
    trace.moveTo(14, 60);
    // The first control point pulls the curve up and the second pulls it down, which gives the
    // wave; it ends at (82, 36), higher than it began.
    trace.cubicTo(34, 10, 54, 90, 82, 36);
    painter.drawPath(trace);
    return logo;
}

} // namespace

CAboutSheet::CAboutSheet(const std::string& version, const AboutComponents& components, QWidget* parent, int firstPage)
    : QDialog(parent), titleFont_(korvalen::AboutSheetFont(24)), textFont_(korvalen::AboutSheetFont(15))
{
    setWindowTitle(kAboutCaption);
    pages_ = new QTabWidget(this);
    pages_->addTab(MakeProgramPage(version), "Program");
    pages_->addTab(MakeMakerPage(), "Korvalen");
    pages_->addTab(MakeComponentsPage(components), "Components");
    // Selected once the tabs exist, as an index without a tab has no effect. 0 is the program, 1
    // the maker and 2 the components.
    pages_->setCurrentIndex(firstPage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

QWidget* CAboutSheet::MakeProgramPage(const std::string& version)
{
    // Created without a parent: addTab gives the page to the tab widget, which then owns it.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(korvalen::AboutSheetText(kProductName, titleFont_, Qt::AlignCenter, page));
    QLabel* line =
        korvalen::AboutSheetText(platform::toQString(AboutVersionLine(version)), textFont_, Qt::AlignCenter, page);
    // A fixed name lets the label be found with findChild whatever version it shows.
    line->setObjectName("VersionLine");
    layout->addWidget(line);
    layout->addWidget(
        korvalen::AboutSheetText("Copyright \u00A9 Korvalen. All rights reserved.", textFont_, Qt::AlignCenter, page));
    return page;
}

QWidget* CAboutSheet::MakeMakerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* logo = new QLabel(page);
    logo->setPixmap(maker_logo());
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addWidget(
        korvalen::AboutSheetText("Korvalen circuit design and simulation suite", textFont_, Qt::AlignCenter, page));
    layout->addWidget(korvalen::AboutSheetText("Web: the Korvalen project pages", textFont_, Qt::AlignLeft, page));
    return page;
}

QWidget* CAboutSheet::MakeComponentsPage(const AboutComponents& components)
{
    // The order has to stay that of AboutComponents, since ComponentField exposes the fields by
    // index. The rows hold pointers to the caller's strings, so they are good only for the length
    // of this call.
    const std::array<std::pair<const char*, const std::string*>, 4> rows{
        {{kProductName, &components.program},
         {"Output-listing filter", &components.listingFilter},
         {"Live-simulation filter", &components.liveFilter},
         {"SPICE application", &components.launcher}}};
    return korvalen::AboutComponentsPage(rows, fields_);
}

} // namespace viewershell
