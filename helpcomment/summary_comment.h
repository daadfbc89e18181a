// The comment of a file's summary information: the property set stream
// "\005SummaryInformation" of a compound file (format identifier
// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}), whose property 6 holds the
// comment as an 8-bit text. The stream is outside input: every count,
// offset and length is checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helpcomment {

inline constexpr std::uint32_t kCommentProperty = 6;
inline constexpr const char* kSummaryStreamName = "\005SummaryInformation";

// The comment held by a summary-information stream; none when the stream
// is damaged, holds no summary section or no 8-bit text as property 6.
std::optional<std::string> CommentOfSummaryStream(const std::vector<std::uint8_t>& stream);

// A summary-information stream holding only the comment.
std::vector<std::uint8_t> NewSummaryStream(std::string_view comment);

// The stream with its comment set (added, or replacing the one it holds),
// its other properties kept byte for byte; none when the stream cannot be
// read as a property set of one summary section.
std::optional<std::vector<std::uint8_t>> SummaryStreamWithComment(const std::vector<std::uint8_t>& stream,
                                                                  std::string_view comment);

// The file's comment; none when the file is no compound file, cannot be
// read, or holds no comment.
std::optional<std::string> ReadSummaryComment(const std::string& path);

// Sets the file's comment, creating the summary information when the file
// has none and replacing the comment when it has one. False (the file left
// as it was) for an empty comment, a file that is no compound file or
// cannot be written, or summary information that cannot be read.
bool WriteSummaryComment(const std::string& path, std::string_view comment);

} // namespace helpcomment
