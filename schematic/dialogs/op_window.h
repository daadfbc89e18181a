// The rules of the "Operating Point" window: a cross-probing reply taken
// apart into a title and rows of parameter and value, the tip mode that
// keeps "Done" disabled, and the text "Copy" puts on the clipboard.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace schematic {

// What the window shows.
struct OpWindowContents {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows; // parameter, value
};

// Mode 0: one node voltage "name = value" (title "Node Voltage"); any other
// mode: a first line that becomes the title and lines "name value", of
// which names holding "node" or "prime" are left out.
OpWindowContents ParseOperatingPointReply(const std::string& text, int mode);
// Every row as name=value and a line feed.
std::string OpValuesClipboardText(const OpWindowContents& contents);

class OperatingPointValues {
public:
    void ShowValues(const std::string& text, int mode) { m_contents = ParseOperatingPointReply(text, mode); }
    void SetTipMode(bool on) { m_tipMode = on; }
    bool TipMode() const { return m_tipMode; }
    bool DoneEnabled() const { return !m_tipMode; }
    const OpWindowContents& Contents() const { return m_contents; }
    std::string ClipboardText() const { return OpValuesClipboardText(m_contents); }

private:
    OpWindowContents m_contents;
    bool m_tipMode = false;
};

} // namespace schematic
