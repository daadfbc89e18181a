#include "platform/qt_text.h"

namespace platform {

QString toQString(const std::string& cp1252)
{
    return QString::fromStdString(cp1252ToUtf8(cp1252));
}

std::string fromQString(const QString& s)
{
    return utf8ToCp1252(s.toStdString());
}

QUrl nativeFileUrl(const std::string& nativePath, const std::string& fragment)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(nativePath));
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    return url;
}

} // namespace platform
