// The layout of the shared block "pexilon_billboard" through which the Part
// Browser, the symbol editor and the outside model tool meet: 32-bit
// little-endian fields and zero-terminated texts at fixed offsets. The
// browser's side is browser/partbrowser/model_billboard.h; the symbol
// editor reads the symbol request (schematic/symedit/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace common::model_billboard {

inline constexpr const char* kName = "pexilon_billboard";
inline constexpr std::size_t kFixedSize = 4880;
inline constexpr std::size_t kStateOffset = 0;
inline constexpr std::size_t kLibraryOffset = 4; // model library path
inline constexpr std::size_t kLibrarySize = 512;
inline constexpr std::size_t kPartOffset = 516;
inline constexpr std::size_t kPartSize = 4352;
inline constexpr std::size_t kSymbolRequestOffset = 4868; // 2: a symbol request
inline constexpr std::size_t kTextLengthOffset = 4872;    // n, the length of the text area
inline constexpr std::size_t kTextOffset = 4876;          // n + 4 bytes of text
inline constexpr std::int32_t kSymbolRequest = 2;

} // namespace common::model_billboard
