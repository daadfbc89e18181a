// The editor's About sheet: the program and its version, the maker, the
// credits and the files of the suite's components, with only an OK button.
#pragma once

#include "schematic/shell/about.h"

#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>

#include <array>

namespace drav5 {

class CAboutSheet : public QDialog {
public:
    CAboutSheet(const std::string& versionText, const AboutComponents& components, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return m_pages; }
    // The five path fields, in the order of AboutComponents.
    QLineEdit* ComponentField(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }

private:
    QWidget* MakeProgramPage(const std::string& versionText);
    QWidget* MakeMakerPage();
    QWidget* MakeCreditsPage();
    QWidget* MakeComponentsPage(const AboutComponents& components);

    QTabWidget* m_pages = nullptr;
    std::array<QLineEdit*, 5> m_fields{};
    QFont m_titleFont;
    QFont m_bodyFont;
};

} // namespace drav5
