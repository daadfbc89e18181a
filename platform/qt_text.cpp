/*
 * Converts between Windows-1252 bytes and QString by way of UTF-8, with variants that also swap
 * the line breaks, and builds file URLs from native paths.
 */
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

QString toShownLines(const std::string& cp1252)
{
    return toQString(cp1252).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string fromShownLines(const QString& shown)
{
    // replace works in place, hence the copy. Each '\n' gains a '\r', so shown must hold bare '\n'
    // breaks: "\r\n" would become "\r\r\n".
    return fromQString(QString(shown).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

QUrl nativeFileUrl(const std::string& nativePath, const std::string& fragment)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(nativePath));
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    return url;
}

} // namespace platform
