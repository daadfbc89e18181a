// Case folding of netlist text as the passes read it: keywords and names are
// compared in upper case, except inside .CONTROL ... .ENDC blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

struct PrepRun;

// Where a line of a netlist stands with respect to its command blocks. A
// block opens at a line whose first word (after blanks) begins with
// ".control" and closes at one whose first word begins with ".endc", both in
// any case; only such a statement opens or closes one, never the word in a
// comment or further along a line. The lines between are ngspice's command
// language, which the passes leave as written.
enum class BlockLine {
    Statement, // outside every block
    Opens,     // the ".control" line
    Command,   // a line inside a block
    Closes,    // the ".endc" line
};

// Follows the command blocks of a text line by line.
class CommandBlocks {
public:
    // Takes the next line of the text and says where it stands.
    BlockLine Next(std::string_view line);
    // Whether a block is open after the lines taken so far.
    bool Open() const { return open_; }

private:
    bool open_ = false;
};

// Folds netlist text in place: outside command blocks a micro sign right
// behind a digit or a decimal point (UTF-8 "\xC2\xB5" or the Windows-1252 byte
// B5, outside double quotes and outside statements that name a file) becomes
// "U", the scale factor ngspice reads it as; every other byte that is not a
// line end and not in 32..126 becomes a blank (except bytes above 127 inside
// double quotes: a quoted file name keeps its characters) and letters become
// upper case. The ".control" and ".endc" lines are folded; the lines between
// keep their case and bytes.
void FoldNetlistCase(std::string& text);

// The 1-based number of the first line that holds a byte outside ASCII in a
// netlist statement, or 0 when there is none. Folding would blank such a byte
// and so split or shift the fields of the statement. Any byte may stand in a
// comment (the first line when `titleLine`, a line that begins with '*', the
// rest of a line from ';' or from a '$' after a blank), in double quotes (a
// file name) and in a .CONTROL block, which folding leaves alone; a micro
// sign may stand as a number's scale factor, which folding makes "U".
std::size_t FirstNonAsciiStatementLine(std::string_view text, bool titleLine);

// Raises the pass error (PassAbort) with a message that names the file, the
// line number and the line when the text holds a byte outside ASCII in a
// statement (see FirstNonAsciiStatementLine).
void RefuseNonAsciiStatements(PrepRun& run, std::string_view text, const std::string& fileName, bool titleLine);

} // namespace launcher
