// The one place where stored Windows-1252 text meets Qt's strings.
#pragma once

#include "platform/text.h"

#include <QString>
#include <string>

namespace platform {

QString toQString(const std::string& cp1252);
std::string fromQString(const QString& s);

} // namespace platform
