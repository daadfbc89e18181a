// The viewer's About box: a sheet of three pages (the program and its
// version, the maker, the components and their files) with only an OK
// button.
#pragma once

#include "viewer/shell/about_sheet.h"

#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>

#include <array>

namespace viewershell {

class CAboutSheet : public QDialog {
public:
    CAboutSheet(const std::string& version, const AboutComponents& components, QWidget* parent = nullptr,
                int firstPage = 0);

    QTabWidget* Pages() const { return pages_; }
    // The four component fields, in the order of AboutComponents.
    QLineEdit* ComponentField(int index) const { return fields_.at(static_cast<std::size_t>(index)); }

private:
    QWidget* MakeProgramPage(const std::string& version);
    QWidget* MakeMakerPage();
    QWidget* MakeComponentsPage(const AboutComponents& components);

    QTabWidget* pages_ = nullptr;
    std::array<QLineEdit*, 4> fields_{};
    QFont titleFont_;
    QFont textFont_;
};

} // namespace viewershell
