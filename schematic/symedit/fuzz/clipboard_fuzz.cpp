// libFuzzer target for the symbol clipboard's "DRAV5_SYMBOL" block: arbitrary
// bytes are read as a block and pasted into an empty symbol. A refused block
// must leave the symbol empty and say why; a block that reads must add
// exactly its items, and write back into a block that reads again to the
// same number of items. A crash, a sanitizer report or a broken rule is a
// finding.
#include "platform/message_service.h"
#include "schematic/symedit/clipboard_paste.h"
#include "symbols/edit_symbol.h"
#include "symbols/symbol_clipboard.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>

namespace {

void requireClipboardRule(bool holds)
{
    if (!holds)
        std::abort();
}

class FuzzClipboard : public symedit::ClipboardFormats {
public:
    std::map<std::string, std::vector<std::uint8_t>> formats;
    bool Has(const std::string& format) const override { return formats.count(format) != 0; }
    std::optional<std::vector<std::uint8_t>> Data(const std::string& format) const override
    {
        const auto it = formats.find(format);
        return it == formats.end() ? std::nullopt : std::optional<std::vector<std::uint8_t>>(it->second);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    quiet.clear();
    FuzzClipboard board;
    board.formats[symbols::kSymbolFormat] = std::vector<std::uint8_t>(data, data + size);
    symbols::CEditSymbol symbol;
    const symedit::PasteOutcome outcome = symedit::PasteIntoSymbol(board, symbol, {});
    const std::size_t items = symbol.m_shapes.size() + symbol.m_pins.size();
    if (!outcome.error.empty()) {
        requireClipboardRule(items == 0 && !outcome.Modified());
        return 0;
    }
    requireClipboardRule(static_cast<std::size_t>(outcome.itemsAdded) == items);
    const symedit::TransferBlock again = symedit::ReadTransferBlock(symbol.MakeTransferBlock());
    requireClipboardRule(again.Ok() && again.items.size() == items);
    return 0;
}
