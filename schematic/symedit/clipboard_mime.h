// The system clipboard's data as the paste reads it: the symbol editor's
// formats under their "application/x-korvalen-" MIME types, and formats
// named by a MIME type (the metafile types) as they are.
#pragma once

#include "schematic/symedit/clipboard_paste.h"

class QMimeData;

namespace symedit {

class MimeClipboardFormats : public ClipboardFormats {
public:
    // data must outlive this object.
    explicit MimeClipboardFormats(const QMimeData& data) : data_(data) {}
    bool Has(const std::string& format) const override;
    std::optional<std::vector<std::uint8_t>> Data(const std::string& format) const override;

private:
    const QMimeData& data_;
};

} // namespace symedit
