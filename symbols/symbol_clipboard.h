// The symbol editor's clipboard formats: "DRAV5_SYMBOL" (a record count and
// the records of the selected shapes, then pins), "DRAV5_SYMBOL_CENTER" (the
// selection's anchor), "DRAV5_SYMBOL_START" and "DRAV5_SYMBOL_END" (the
// selected markers' points). All numbers are 32-bit little-endian.
//
// Formats travel under the MIME type "application/x-korvalen-" followed by
// the format name. A bitmap record carries its image bytes, never an address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

namespace symbols {

inline constexpr const char* kSymbolFormat = "DRAV5_SYMBOL";
inline constexpr const char* kSymbolCenterFormat = "DRAV5_SYMBOL_CENTER";
inline constexpr const char* kSymbolStartFormat = "DRAV5_SYMBOL_START";
inline constexpr const char* kSymbolEndFormat = "DRAV5_SYMBOL_END";

// "application/x-korvalen-" + the format name.
std::string ClipboardMimeType(const std::string& formatName);

// The clipboard as the copy sees it: opened, given formats one by one (in
// addition to what is there already), closed.
class CSymbolClipboard {
public:
    virtual ~CSymbolClipboard() = default;
    virtual bool Open() = 0;
    // Adds one format; false when it could not be placed.
    virtual bool SetData(const std::string& formatName, const std::vector<std::uint8_t>& bytes) = 0;
    virtual void Close() = 0;
};

// The system clipboard through Qt. The formats are added to the data the
// clipboard already holds (the view's pictures).
class CQtSymbolClipboard : public CSymbolClipboard {
public:
    CQtSymbolClipboard();
    ~CQtSymbolClipboard() override;
    CQtSymbolClipboard(const CQtSymbolClipboard&) = delete;
    CQtSymbolClipboard& operator=(const CQtSymbolClipboard&) = delete;
    bool Open() override;
    bool SetData(const std::string& formatName, const std::vector<std::uint8_t>& bytes) override;
    void Close() override;

private:
    QMimeData* m_data = nullptr;
};

// The bytes of one format as the clipboard holds them; empty when absent.
std::vector<std::uint8_t> ReadClipboardFormat(const QMimeData& data, const std::string& formatName);

} // namespace symbols
