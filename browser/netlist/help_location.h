// Where a help request of the browser's windows leads. The windows name
// compiled help files below the install directory ("...\Help\Lexmo5.chm"
// with a topic number, "...\Help\QeSyntax.chm::/htm/<topic>.htm"); the
// install tree holds HTML pages of the same names instead, with an anchor
// per topic. This is the one place where the one becomes the other.
#pragma once

#include <string>
#include <string_view>

namespace browser {

struct HelpPage {
    std::string file;   // native path of the HTML page
    std::string anchor; // empty: the top of the page
};

// The anchor of a topic number in a help page ("hid-<n>"); empty for 0 and
// below, which stand for the page's top.
std::string HelpTopicAnchor(int topic);
// The native path of the HTML page for a help file named in stored form:
// its ".chm" extension (any case) becomes ".html".
std::string HelpHtmlFile(std::string_view storedHelpFile);
// A help file opened at a topic number.
HelpPage ContextHelpPage(std::string_view storedHelpFile, int topic);
// A help location "<file>::/htm/<topic>.htm": the file's page at the
// topic's anchor; a location without "::" is the top of the file's page.
HelpPage HtmlHelpPage(std::string_view location);
// True when a native path lies inside the install tree's Help folder (false
// while the install root is unknown).
bool IsInHelpFolder(const std::string& nativeFile);

} // namespace browser
