// The open-file dialog that filter libraries show for Load with an empty
// name. It links Qt Widgets, so only a library module (never a core
// library) includes it. Without a QApplication in the loading program
// (a headless client) no dialog is shown and the answer is "cancelled".
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace filters {

// One entry of the dialog's type list: a display name and its patterns,
// separated by ";" ("*.TXT;*.CSD").
struct FileTypeFilter {
    std::string name;
    std::string patterns;
};

// The chosen path, or an empty one when the user cancels or no dialog can
// be shown.
inline std::string ChooseFileToOpen(const std::string& title, const std::string& folder,
                                    const std::vector<FileTypeFilter>& types)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    QStringList entries;
    for (const FileTypeFilter& type : types) {
        QString patterns = QString::fromStdString(type.patterns);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QString::fromStdString(type.name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    const QString path = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title),
                                                      QString::fromStdString(folder), entries.join(QStringLiteral(";;")));
    return path.toStdString();
}

} // namespace filters
