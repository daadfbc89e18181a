// The diff command's pieces that can be used on their own.
#pragma once

#include "script/script.h"

#include <string>

namespace script {

// Whether two vector names stand for the same vector: equal texts, or equal
// in lower case once a name that begins with a digit is read as "v(name)".
bool diff_names_equivalent(const std::string& a, const std::string& b);

// A value as "%.*e" with numdgt digits (6 when numdgt is 1 or less), one
// fewer for a negative value so that both signs take the same width.
std::string diff_number_text(double value);

// diff plot1 plot2 [vector ...]
void com_diff(const Words& words);

} // namespace script
