/*
 * Lets the paste code ask a QMimeData for formats by name: a name with a slash is taken as a MIME
 * type, any other is translated first.
 */
#include "schematic/symedit/clipboard_mime.h"

#include "symbols/symbol_clipboard.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

namespace symedit {

namespace {

QString MimeTypeOf(const std::string& format)
{
    const bool isMimeType = format.find('/') != std::string::npos;
    return QString::fromStdString(isMimeType ? format : symbols::ClipboardMimeType(format));
}

} // namespace

bool MimeClipboardFormats::Has(const std::string& format) const
{
    return data_.hasFormat(MimeTypeOf(format));
}

std::optional<std::vector<std::uint8_t>> MimeClipboardFormats::Data(const std::string& format) const
{
    const QString type = MimeTypeOf(format);
    // Tells an absent format (nullopt) from one that is present but empty (an empty vector).
    if (!data_.hasFormat(type))
        return std::nullopt;
    const QByteArray bytes = data_.data(type);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace symedit
