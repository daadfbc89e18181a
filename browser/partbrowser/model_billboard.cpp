/*
 * Exchanges part requests with another program through one named shared block. Open creates the
 * block or attaches to an existing one; the names are then written, the state field announces the
 * request, and TakeDone later collects the answer. Field access goes through bounds-checked
 * helpers that do nothing, or read 0, when the block is closed or too small.
 */
#include "browser/partbrowser/model_billboard.h"

#include "platform/message_service.h"

#include <algorithm>
#include <cstring>

namespace browser {

int ModelEditorBillboard::Open(std::string_view name, std::uint32_t n)
{
    // An open block is reused only while idle and with n = 0; otherwise it is reopened under the
    // size rule below.
    if (memory_.isOpen() && (state() != kIdle || n > 0))
        memory_.close();
    if (!memory_.isOpen()) {
        const std::size_t size = kFixedSize + n;
        // With n = 0 a block held by the model tool may be larger; one that
        // is smaller is refused.
        const auto rule = n == 0 ? platform::SharedMemorySize::AtLeast : platform::SharedMemorySize::Exact;
        if (!memory_.open(name, size, platform::SharedMemoryOpen::OpenOrCreate, rule).ok()) {
            platform::messages().show(kBillboardFailed, "", platform::mb::Ok | platform::mb::IconError);
            return -1;
        }
    }
    if (memory_.created()) {
        std::fill_n(memory_.data(), memory_.size(), std::uint8_t{0});
        Write(kTextLengthOffset, static_cast<std::int32_t>(n));
        return 0;
    }
    // A block with a pending request is left untouched. An idle one is cleared, but keeps the
    // length its creator wrote.
    if (state() == kIdle) {
        const std::int32_t length = Read(kTextLengthOffset);
        std::fill_n(memory_.data(), memory_.size(), std::uint8_t{0});
        Write(kTextLengthOffset, length);
    }
    return 1;
}

std::int32_t ModelEditorBillboard::Read(std::size_t offset) const
{
    if (!memory_.isOpen() || offset + 4 > memory_.size())
        return 0;
    const std::uint8_t* p = memory_.data() + offset;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void ModelEditorBillboard::Write(std::size_t offset, std::int32_t value)
{
    if (!memory_.isOpen() || offset + 4 > memory_.size())
        return;
    const auto v = static_cast<std::uint32_t>(value);
    std::uint8_t* p = memory_.data() + offset;
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

void ModelEditorBillboard::WriteText(std::size_t offset, std::size_t size, std::string_view text)
{
    if (!memory_.isOpen() || offset + size > memory_.size())
        return;
    // One byte is reserved for the terminator, so a 5000-character part name keeps 4351
    // characters.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(memory_.data() + offset, text.data(), n);
    std::memset(memory_.data() + offset + n, 0, size - n);
}

std::int32_t ModelEditorBillboard::state() const
{
    return Read(kStateOffset);
}

void ModelEditorBillboard::SetState(std::int32_t state)
{
    Write(kStateOffset, state);
}

void ModelEditorBillboard::RequestModelEdit(std::string_view partName, std::string_view library)
{
    WriteText(kPartOffset, kPartSize, partName);
    WriteText(kLibraryOffset, kLibrarySize, library);
    // The state goes last, so the request is announced only after both names are written.
    SetState(kEditModel);
}

bool ModelEditorBillboard::TakeDone()
{
    if (state() != kDone)
        return false;
    SetState(kIdle);
    return true;
}

} // namespace browser
