#include "schematic/shell/ui/about_sheet.h"

#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace drav5 {
namespace {

QFont SheetFont(int points)
{
    QFont font(QStringLiteral("Times New Roman"));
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

} // namespace

CAboutSheet::CAboutSheet(const std::string& versionText, const AboutComponents& components, QWidget* parent)
    : QDialog(parent), m_titleFont(SheetFont(24)), m_bodyFont(SheetFont(15))
{
    setWindowTitle(QString::fromLatin1(kAboutCaption));
    m_pages = new QTabWidget(this);
    m_pages->addTab(MakeProgramPage(versionText), QStringLiteral("Program"));
    m_pages->addTab(MakeMakerPage(), QStringLiteral("Korvalen"));
    m_pages->addTab(MakeCreditsPage(), QStringLiteral("Credits"));
    m_pages->addTab(MakeComponentsPage(components), QStringLiteral("Components"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
}

QWidget* CAboutSheet::MakeProgramPage(const std::string& versionText)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(QStringLiteral("Dravmont"), m_titleFont, Qt::AlignCenter, page));
    QLabel* version = Text(platform::toQString(versionText), m_bodyFont, Qt::AlignLeft, page);
    version->setObjectName(QStringLiteral("VersionText"));
    layout->addWidget(version);
    layout->addStretch();
    return page;
}

QWidget* CAboutSheet::MakeMakerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const char* line : {"Korvalen", "Circuit design and simulation suite", "Web: the Korvalen project pages",
                             "E-mail: through the project pages"})
        layout->addWidget(Text(QString::fromLatin1(line), m_bodyFont, Qt::AlignCenter, page));
    layout->addStretch();
    return page;
}

QWidget* CAboutSheet::MakeCreditsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(QStringLiteral("Marrik/4 has been designed to work with:"), m_bodyFont, Qt::AlignLeft, page));
    layout->addWidget(Text(QStringLiteral("ngspice, the open-source circuit simulator"), m_bodyFont, Qt::AlignCenter, page));
    layout->addWidget(Text(QStringLiteral("Qt, the cross-platform application framework"), m_bodyFont, Qt::AlignCenter, page));
    layout->addStretch();
    return page;
}

QWidget* CAboutSheet::MakeComponentsPage(const AboutComponents& components)
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    const std::array<std::pair<const char*, const std::string*>, 5> rows{{{"Dravmont:", &components.program},
                                                                          {"Browser:", &components.browser},
                                                                          {"Sim. Setup:", &components.setup},
                                                                          {"Marriks:", &components.launcher},
                                                                          {"Lexmo:", &components.editor}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_fields[i] = new QLineEdit(platform::toQString(*rows[i].second), page);
        m_fields[i]->setReadOnly(true);
        layout->addRow(QString::fromLatin1(rows[i].first), m_fields[i]);
    }
    return page;
}

} // namespace drav5
