// The help launcher: a help file opened at a topic in the desktop's
// browser, after checking that the file can be read and lies inside the
// install root's help folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace helpcomment {

// The help command that opens the file at a context number (its anchor);
// any other command opens the file at its start.
inline constexpr unsigned int kHelpContextCommand = 0x000F;

// Why a help file is not shown.
enum class HelpRefusal { None, NotFound, OutsideHelpFolder };

// The address to show for a help file, command and data: the file's
// canonical path as a "file://" address, with "#" and the number for a
// context command; none (refusal says why) when the file cannot be read or
// does not lie inside helpFolder.
std::optional<std::string> HelpAddress(const std::string& path, unsigned int command, std::uint64_t data,
                                       const std::string& helpFolder, HelpRefusal& refusal);

// Shows the help: 1 when the address went to the opener, 0 when the file
// was refused, after telling the user (the path, "Help File Not Found").
int DisplayHelp(const std::string& path, unsigned int command, std::uint64_t data, const std::string& helpFolder,
                const std::function<bool(const std::string& address)>& open);

} // namespace helpcomment
