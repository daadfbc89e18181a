// The shared memory through which the Part Browser hands a part to the
// model tool ("pexilon_billboard"): 32-bit little-endian fields,
//   0     request or status (0 idle, 1 edit the named part's model,
//         3 add model text to a library, 81 done)
//   4     model library path (512 bytes, zero-terminated)
//   516   part name (4352 bytes, zero-terminated)
//   4868  symbol request (2: open the symbol of the "*SYM=" line)
//   4872  n, the length of the text area, written by the creator
//   4876  text (n + 4 bytes)
// The block is the user's own (platform::SharedMemory: mode 0600 in a
// folder only the user can reach). A block that some program holds with
// fewer bytes than 4880 + n is refused, never written past.
#pragma once

#include "common/model_billboard_layout.h"
#include "platform/shared_memory.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace browser {

inline constexpr const char* kModelEditorBillboardName = common::model_billboard::kName;
inline constexpr const char* kBillboardFailed = "Faild to create the ipc billboard for Pexilon";

class ModelEditorBillboard {
public:
    static constexpr std::size_t kFixedSize = common::model_billboard::kFixedSize;
    static constexpr std::size_t kStateOffset = common::model_billboard::kStateOffset;
    static constexpr std::size_t kLibraryOffset = common::model_billboard::kLibraryOffset;
    static constexpr std::size_t kLibrarySize = common::model_billboard::kLibrarySize;
    static constexpr std::size_t kPartOffset = common::model_billboard::kPartOffset;
    static constexpr std::size_t kPartSize = common::model_billboard::kPartSize;
    static constexpr std::size_t kSymbolRequestOffset = common::model_billboard::kSymbolRequestOffset;
    static constexpr std::size_t kTextLengthOffset = common::model_billboard::kTextLengthOffset;
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kEditModel = 1;
    static constexpr std::int32_t kDone = 81;

    // Opens (or, for n > 0 or when none exists, creates) the block of
    // 4880 + n bytes: 0 created, 1 opened, -1 failed after the message
    // "Faild to create the ipc billboard for Pexilon". A fresh block, and an
    // opened one that is idle, are zero-filled (a fresh one gets n).
    int Open(std::string_view name, std::uint32_t n);
    void Close() noexcept { memory_.close(); }
    bool isOpen() const noexcept { return memory_.isOpen(); }

    std::int32_t state() const;
    void SetState(std::int32_t state);
    // Writes the part name and library path (each cut to its field, always
    // zero-terminated), then request 1.
    void RequestModelEdit(std::string_view partName, std::string_view library);
    // True once when the model tool reported done: the state is reset to 0.
    bool TakeDone();

    const platform::SharedMemory& memory() const noexcept { return memory_; }

private:
    std::int32_t Read(std::size_t offset) const;
    void Write(std::size_t offset, std::int32_t value);
    void WriteText(std::size_t offset, std::size_t size, std::string_view text);

    platform::SharedMemory memory_;
};

} // namespace browser
