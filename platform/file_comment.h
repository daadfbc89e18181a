// A short text kept with a file, outside its bytes: its comment. It lives in
// the file's extended attribute "user.korvalen.comment", where the file
// system has extended attributes; elsewhere a file keeps no comment.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The file's comment; empty when it has none or cannot have one.
std::string readFileComment(const std::string& nativePath);
// Sets the file's comment (an empty one removes it); false when the file
// system refuses.
bool writeFileComment(const std::string& nativePath, std::string_view comment);

} // namespace platform
