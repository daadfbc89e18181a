// Editing the part information of one model library: the entries and parts
// of its text, the fields of a part's "*SRC=" and "*SYM=" lines, applying
// edited fields, saving, and the backup ".lbk" of the library as it was
// before the editing began (through the copy ".tmp" made when it opened).
// The Edit Library window is a layer over this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dbbuilder {

// The six fields the editor shows: the five of "*SRC=" and the symbol.
struct PartFields {
    std::string partNumber;
    std::string simulatorName;
    std::string type;
    std::string subType;
    std::string description;
    std::string symbol;
    bool operator==(const PartFields&) const = default;
};

// Where an entry stands in a library text: from a line beginning "*****"
// to the next such line or the end (the text before the first such line is
// an entry too).
struct EntrySpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::vector<EntrySpan> LibraryEntries(std::string_view text);

// The first line of an entry that is the keyword's line: its first non-blank
// character is the keyword's first, the rest of the keyword follows in any
// case, then "=" (for "*" keywords) or a blank (for "." keywords) and some
// non-blank text. Its start and its end after its line end; npos when none.
struct KeywordLine {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
    bool found() const noexcept { return begin != std::string_view::npos; }
};
KeywordLine FindKeywordLine(std::string_view entry, std::string_view keyword);

// The fields of an entry (missing lines and fields are empty).
PartFields ReadPartFields(std::string_view entry);

// The entry with the fields applied: "*SRC=" replaced, inserted after the
// delimiter line or removed when all five fields are empty; "*SYM="
// likewise, inserted after the "*SRC=" line when there is one. `changed` is
// set when a line changed or was inserted or removed.
std::string ApplyPartFields(std::string_view entry, const PartFields& fields, bool& changed);

// One line of the parts list: the part's name, "\tSRC" or "\t ----", "\tSYM"
// or "\t ----"; `part` is its number among the parts in text order.
struct ListedPart {
    std::string name;
    std::string line;
    int part = 0;
};

class LibraryEditor {
public:
    // Opens a library (native path): copies it to its ".tmp" path, reads it
    // whole. False for a file that cannot be read or is empty.
    bool Open(const std::string& path);
    const std::string& text() const noexcept { return text_; }
    const std::string& path() const noexcept { return path_; }

    // The parts: entries holding a ".MODEL" or ".SUBCKT" line.
    int PartCount() const;
    std::vector<ListedPart> PartsList() const;
    PartFields Fields(int part) const;
    // The part's lines without line ends (a first "*****" line left out).
    std::vector<std::string> Listing(int part) const;

    // Applies edited fields to a part; true when the text changed.
    bool Apply(int part, const PartFields& fields);
    bool modified() const noexcept { return modified_; }
    bool saved() const noexcept { return saved_; }

    // Writes the text to the library (or to `otherPath` when given, which
    // becomes the library's file). False with error() set.
    bool Save(const std::string& otherPath = {});
    const std::string& error() const noexcept { return error_; }

    // Ends the editing: after a save, the ".tmp" copy replaces the ".lbk"
    // backup; otherwise the copy is removed.
    void Done();

    // The message of a library that cannot be opened.
    static std::string OpenErrorText(const std::string& path);

private:
    std::vector<EntrySpan> Parts() const;

    std::string path_;
    std::string temporary_;
    std::string backup_;
    std::string text_;
    std::string error_;
    bool modified_ = false;
    bool saved_ = false;
};

} // namespace dbbuilder
