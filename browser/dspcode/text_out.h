// printf-style appending to a std::string: the generated sources are made of
// fixed texts with a few numbers and names in them.
#pragma once

#include <string>

namespace browser::dspcode {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Append(std::string& out, const char* format, ...);

} // namespace browser::dspcode
