// The digital viewer's set-up and its template files (".DDT"): a text file of
// KEY=value lines in a fixed order, read back tolerantly with a message for
// each line that is out of place.
#pragma once

#include "viewer/digital/digital_bus.h"

#include <string>
#include <utility>
#include <vector>

namespace digital {

inline constexpr int kMaxBuses = 16;
inline constexpr int kMaxNodes = 24;
// The largest mnemonic table a template may define: 2^16 values. A bus of
// more nodes shows numbers; a bigger table would only cost memory.
inline constexpr int kMaxMapSize = 1 << 16;
inline constexpr const char* kTemplateHeader = "Plotvane Digital-Data Viewer Template.";

// One bus of the set-up.
struct BusSetup {
    std::string name;
    std::vector<std::string> nodes{std::string()};
    int encoding = 0;
    std::string display = "Decimal";
    int logic_type = 0;
    double level0 = 0.0;
    double level1 = 0.0;
    int invert = 0;
    bool operator==(const BusSetup&) const = default;
};

// Mnemonic tables by name, in the order they were made.
class MnemonicTables {
public:
    using Entry = std::pair<std::string, MnemonicTable>;
    // Replaces a table of the same name, else appends.
    void Set(const std::string& name, MnemonicTable table);
    const MnemonicTable* Find(const std::string& name) const;
    MnemonicTable* Find(const std::string& name);
    bool Remove(const std::string& name);
    const std::vector<Entry>& Entries() const { return entries_; }
    bool IsEmpty() const { return entries_.empty(); }
    bool operator==(const MnemonicTables&) const = default;

private:
    std::vector<Entry> entries_;
};

// Everything the set-up dialog defines.
struct DigitalSetup {
    std::string clock_node;
    int transition = 0;   // 0 rising, 1 falling edges
    std::string comments; // lines ended by CR LF
    std::vector<BusSetup> buses{BusSetup{}};
    MnemonicTables tables;
    bool operator==(const DigitalSetup&) const = default;
};

// A message the reader shows: its text and caption.
struct TemplateMessage {
    std::string text;
    std::string caption;
    bool operator==(const TemplateMessage&) const = default;
};

struct TemplateReadResult {
    // False when the header check failed: nothing but the comments changed.
    bool header_ok = true;
    std::vector<TemplateMessage> messages;
};

// The template text of a set-up (lines ended by "\n"; the caller writes it
// in text mode). Comments that do not end with a line break get CR LF, as
// the dialog's own comments do after a save.
std::string WriteTemplate(DigitalSetup& setup);

// Reads a template into setup (its comments are emptied first). What was
// read stays, also after an error, unless the header is wrong.
TemplateReadResult ReadTemplate(const std::string& text, DigitalSetup& setup);

} // namespace digital
