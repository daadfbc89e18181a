/*
 * Reads a symbol request that another program left in a shared memory block, and turns its texts
 * into a symbol name and a library file name. A SymbolRequestBlock must be opened first; Request
 * then copies the texts out and Clear resets the request word. The contents come from another
 * process, so each read is bounded by the block's real size and the library name must be a plain
 * file name.
 */
#include "schematic/symedit/symbol_request.h"

#include "common/model_billboard_layout.h"
#include "schematic/symedit/symbol_names.h"

#include <algorithm>

namespace symedit {

namespace layout = common::model_billboard;

namespace {

constexpr std::string_view kSymbolTag = "*SYM=";
constexpr std::size_t kMaxSymbolName = 255;
constexpr std::size_t kReplacedSuffix = 4;

} // namespace

std::string SymbolNameFromRequestText(std::string_view text)
{
    const std::size_t at = text.find(kSymbolTag);
    if (at == std::string_view::npos)
        return {};
    std::string name;
    for (std::size_t i = at + kSymbolTag.size(); i < text.size() && name.size() < kMaxSymbolName; ++i) {
        // Read as unsigned so that bytes from 128 up compare as such where char is signed. For
        // "*SYM=R1 x" the loop stops at the space and gives "R1".
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < '!' || c >= 128)
            break;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

std::optional<std::string> UserLibraryFileName(std::string_view libraryText)
{
    // Four characters or fewer would leave no base name, only ".SYM". "parts.lib" passes and
    // becomes "parts.SYM".
    if (libraryText.size() <= kReplacedSuffix)
        return std::nullopt;
    std::string name(libraryText.substr(0, libraryText.size() - kReplacedSuffix));
    name += ".SYM";
    if (!IsPlainFileName(name))
        return std::nullopt;
    return name;
}

SymbolRequestBlock::State SymbolRequestBlock::Open()
{
    const platform::SharedMemoryResult result =
        memory_.open(layout::kName, layout::kFixedSize, platform::SharedMemoryOpen::ExistingOnly,
                     platform::SharedMemorySize::AtLeast);
    if (!result.ok())
        return State::Absent;
    return RequestWord() == layout::kSymbolRequest ? State::Pending : State::NoRequest;
}

std::int32_t SymbolRequestBlock::RequestWord() const
{
    // All four bytes of the word must lie inside the block; otherwise it reads as 0, which means
    // no request here.
    if (!memory_.isOpen() || memory_.size() < layout::kSymbolRequestOffset + 4)
        return 0;
    const std::uint8_t* p = memory_.data() + layout::kSymbolRequestOffset;
    // The word is put together from single bytes, lowest first, so neither alignment nor the
    // machine's byte order matters.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

std::string SymbolRequestBlock::TextAt(std::size_t offset, std::size_t size) const
{
    if (!memory_.isOpen() || offset >= memory_.size())
        return {};
    // The offset was checked to be below the size, so the subtraction cannot wrap. A text without
    // a closing zero ends at this limit.
    const std::size_t limit = std::min(size, memory_.size() - offset);
    const auto* begin = reinterpret_cast<const char*>(memory_.data() + offset);
    return std::string(begin, std::find(begin, begin + limit, '\0'));
}

SymbolRequest SymbolRequestBlock::Request() const
{
    SymbolRequest request;
    request.libraryText = TextAt(layout::kLibraryOffset, layout::kLibrarySize);
    // The text area runs to the end of the block, whatever length the
    // creator wrote.
    request.symbolName = SymbolNameFromRequestText(TextAt(layout::kTextOffset, memory_.size()));
    return request;
}

void SymbolRequestBlock::Clear()
{
    if (!memory_.isOpen() || memory_.size() < layout::kSymbolRequestOffset + 4)
        return;
    // Only the request word is zeroed; the texts stay in the block.
    std::fill_n(memory_.data() + layout::kSymbolRequestOffset, 4, std::uint8_t{0});
}

bool IsSymbolRequestPending()
{
    SymbolRequestBlock block;
    return block.Open() == SymbolRequestBlock::State::Pending;
}

} // namespace symedit
