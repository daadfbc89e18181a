// The one place where stored Windows-1252 text meets Qt's strings.
#pragma once

#include "platform/text.h"

#include <QString>
#include <QUrl>
#include <string>

namespace platform {

QString toQString(const std::string& cp1252);
std::string fromQString(const QString& s);

// Stored text breaks lines with "\r\n", Qt's edit boxes with "\n": the
// text as a box shows it, and what a box holds as it is stored.
QString toShownLines(const std::string& cp1252);
std::string fromShownLines(const QString& shown);

// The file URL of a native path (UTF-8 bytes, not stored text), with a
// fragment when one is given: what the desktop opens for a help page.
QUrl nativeFileUrl(const std::string& nativePath, const std::string& fragment = {});

} // namespace platform
