#include "platform/qt_text.h"

namespace platform {

QString toQString(const std::string& cp1252) { return QString::fromStdString(cp1252ToUtf8(cp1252)); }

std::string fromQString(const QString& s) { return utf8ToCp1252(s.toStdString()); }

} // namespace platform
