#include "viewer/shell/ui/about_sheet_dialog.h"

#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace viewershell {
namespace {

QFont SheetFont(int points)
{
    QFont font("Times New Roman");
    font.setPointSize(points);
    font.setWeight(QFont::Normal);
    return font;
}

QLabel* Text(const QString& text, const QFont& font, Qt::Alignment align, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(align);
    label->setWordWrap(true);
    return label;
}

// The maker's mark, drawn here: a ring with a trace crossing it.
QPixmap MakerLogo()
{
    QPixmap logo(96, 96);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 80, 150), 6));
    painter.drawEllipse(QRectF(8, 8, 80, 80));
    painter.setPen(QPen(QColor(200, 90, 30), 4));
    QPainterPath trace;
    trace.moveTo(14, 60);
    trace.cubicTo(34, 10, 54, 90, 82, 36);
    painter.drawPath(trace);
    return logo;
}

} // namespace

CAboutSheet::CAboutSheet(const std::string& version, const AboutComponents& components, QWidget* parent,
                         int firstPage)
    : QDialog(parent), titleFont_(SheetFont(24)), textFont_(SheetFont(15))
{
    setWindowTitle(kAboutCaption);
    pages_ = new QTabWidget(this);
    pages_->addTab(MakeProgramPage(version), "Program");
    pages_->addTab(MakeMakerPage(), "Korvalen");
    pages_->addTab(MakeComponentsPage(components), "Components");
    pages_->setCurrentIndex(firstPage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

QWidget* CAboutSheet::MakeProgramPage(const std::string& version)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(kProductName, titleFont_, Qt::AlignCenter, page));
    QLabel* line = Text(platform::toQString(AboutVersionLine(version)), textFont_, Qt::AlignCenter, page);
    line->setObjectName("VersionLine");
    layout->addWidget(line);
    layout->addWidget(Text("Copyright \u00A9 Korvalen. All rights reserved.", textFont_, Qt::AlignCenter, page));
    return page;
}

QWidget* CAboutSheet::MakeMakerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* logo = new QLabel(page);
    logo->setPixmap(MakerLogo());
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addWidget(Text("Korvalen circuit design and simulation suite", textFont_, Qt::AlignCenter, page));
    layout->addWidget(Text("Web: the Korvalen project pages", textFont_, Qt::AlignLeft, page));
    return page;
}

QWidget* CAboutSheet::MakeComponentsPage(const AboutComponents& components)
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    const std::array<std::pair<const char*, const std::string*>, 4> rows{{{kProductName, &components.program},
                                                                          {"Output-listing filter", &components.listingFilter},
                                                                          {"Live-simulation filter", &components.liveFilter},
                                                                          {"SPICE application", &components.launcher}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fields_[i] = new QLineEdit(platform::toQString(*rows[i].second), page);
        fields_[i]->setReadOnly(true);
        layout->addRow(rows[i].first, fields_[i]);
    }
    return page;
}

} // namespace viewershell
