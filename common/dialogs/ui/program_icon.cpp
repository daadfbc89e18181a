/*
 * Loads a program's SVG icon from under the install root and sets it on the whole application; a
 * null icon stands for each failure and leaves the window icon as it was.
 */
#include "common/dialogs/ui/program_icon.h"

#include "platform/paths.h"

#include <QApplication>

#include <filesystem>

namespace korvalen {

QIcon ProgramIcon(const std::string& name)
{
    const std::string& root = platform::installRoot();
    if (root.empty() || name.empty())
        return {};
    const std::filesystem::path file =
        std::filesystem::path(root) / "share" / "icons" / "hicolor" / "scalable" / "apps" / (name + ".svg");
    std::error_code error;
    // The error_code overload makes a failed query read as no file instead of throwing.
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    QIcon icon(QString::fromStdString(file.string()));
    // An icon whose picture cannot be read (no SVG support) is no icon.
    return icon.pixmap(32, 32).isNull() ? QIcon() : icon;
}

void SetProgramIcon(const std::string& name)
{
    const QIcon icon = ProgramIcon(name);
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

} // namespace korvalen
