/*
 * Builds a dialog of four tabs and an OK button, with all the content made once in the
 * constructor. One builder function per tab returns a finished page, and the constructor hands
 * each page to the tab widget in display order. The two fonts are members set in the initialiser
 * list because the builders use them while the constructor still runs. The path fields of the last
 * tab are kept in m_fields, so that ComponentField can reach them later.
 */
#include "schematic/shell/ui/about_sheet.h"

#include "common/dialogs/ui/about_sheet_parts.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace drav5 {

CAboutSheet::CAboutSheet(const std::string& versionText, const AboutComponents& components, QWidget* parent)
    : QDialog(parent), m_titleFont(korvalen::AboutSheetFont(24)), m_bodyFont(korvalen::AboutSheetFont(15))
{
    setWindowTitle(QString::fromLatin1(kAboutCaption));
    m_pages = new QTabWidget(this);
    // The builders return pages without a parent; addTab gives each one to the tab widget, which
    // then deletes it with the dialog.
    m_pages->addTab(MakeProgramPage(versionText), QStringLiteral("Program"));
    m_pages->addTab(MakeMakerPage(), QStringLiteral("Korvalen"));
    m_pages->addTab(MakeCreditsPage(), QStringLiteral("Credits"));
    m_pages->addTab(MakeComponentsPage(components), QStringLiteral("Components"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The OK button has the accept role, so a click emits accepted and closes the dialog with the
    // Accepted result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
}

QWidget* CAboutSheet::MakeProgramPage(const std::string& versionText)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(korvalen::AboutSheetText(QStringLiteral("Dravmont"), m_titleFont, Qt::AlignCenter, page));
    QLabel* version = korvalen::AboutSheetText(platform::toQString(versionText), m_bodyFont, Qt::AlignLeft, page);
    // The object name lets other code find this label with findChild, as no member points to it.
    version->setObjectName(QStringLiteral("VersionText"));
    layout->addWidget(version);
    // The stretch takes the spare height, so the labels stay together at the top of the page.
    layout->addStretch();
    return page;
}

QWidget* CAboutSheet::MakeMakerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const char* line : {"Korvalen", "Circuit design and simulation suite", "Web: the Korvalen project pages",
                             "E-mail: through the project pages"})
        layout->addWidget(korvalen::AboutSheetText(QString::fromLatin1(line), m_bodyFont, Qt::AlignCenter, page));
    layout->addStretch();
    return page;
}

QWidget* CAboutSheet::MakeCreditsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(korvalen::AboutSheetText(QStringLiteral("Marrik/4 has been designed to work with:"), m_bodyFont,
                                               Qt::AlignLeft, page));
    layout->addWidget(korvalen::AboutSheetText(QStringLiteral("ngspice, the open-source circuit simulator"), m_bodyFont,
                                               Qt::AlignCenter, page));
    layout->addWidget(korvalen::AboutSheetText(QStringLiteral("Qt, the cross-platform application framework"),
                                               m_bodyFont, Qt::AlignCenter, page));
    layout->addStretch();
    return page;
}

QWidget* CAboutSheet::MakeComponentsPage(const AboutComponents& components)
{
    // The rows point at the strings in components and copy none, so they must not be used after
    // the caller's object is gone. Their order must match AboutComponents and their count the five
    // slots of m_fields, because ComponentField finds a field by its index alone.
    const std::array<std::pair<const char*, const std::string*>, 5> rows{{{"Dravmont:", &components.program},
                                                                          {"Browser:", &components.browser},
                                                                          {"Sim. Setup:", &components.setup},
                                                                          {"Marriks:", &components.launcher},
                                                                          {"Lexmo:", &components.editor}}};
    return korvalen::AboutComponentsPage(rows, m_fields);
}

} // namespace drav5
