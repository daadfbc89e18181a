// Showing a file in the text editor Lexmo5 through its document object
// ("Lexmo5.Document", method openLib): the editor that runs is found on the
// session bus, else the program that serves the class is started. The
// editor answers at once and opens the file afterwards.
#pragma once

#include <string>

namespace browser {

// Opens path in the text editor and searches it for searchText (empty: no
// search). False when no editor could be reached or the call failed; it
// never throws.
bool OpenInTextEditor(const std::string& path, const std::string& searchText);

} // namespace browser
