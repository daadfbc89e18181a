// Small routines shared by the launcher's run control and its passes: the
// length-prefixed short text, character tests, the launcher's error boxes, the
// pending message, a line reader, a bounded wait that keeps the windows alive,
// and thin file routines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct PrepRun;

// ---- short text ---------------------------------------------------------
// One length byte (0..255) followed by that many characters.
constexpr std::size_t kShortTextMax = 255;

// Turns the text into its short form in place. Texts longer than 255
// characters are cut to 255 (callers refuse longer names before this).
std::size_t ToShortText(std::string& text);
// The reverse: drops the length byte and keeps exactly that many characters
// (fewer when the buffer is shorter than its length byte claims).
void FromShortText(std::string& buffer);
void CopyShortText(const std::string& source, std::string& target);

// ---- characters ---------------------------------------------------------
void BlankControlCharacters(std::string& text);
bool DecimalDigitTest(int c);
bool VisibleCharacterTest(int c);
bool AsciiLetterTest(int c);
void LowerCaseInPlace(std::string* text);

// ---- message boxes ------------------------------------------------------
// "Marriks Error Message", system-modal, error icon; nothing for an empty text.
void ShowLauncherError(const std::string& text);
// The same box; then, while an optimizer batch has armed the run's abort
// point, abandons the batch through it.
void ShowBatchError(PrepRun& run, const std::string& text);
// The batch abort point of a run: armed by the run controller for the time
// of an optimizer batch. Firing it runs the handler once and disarms it.
void ArmBatchAbort(PrepRun& run, std::function<void()> handler);
void DisarmBatchAbort(PrepRun& run);
bool BatchAbortArmed(const PrepRun& run);
void FireBatchAbort(PrepRun& run);

// A message kept to be shown later.
class PendingMessage {
public:
    void Set(const std::string& text) { text_ = text; }
    void Clear() { text_.clear(); }
    // Shows the message (when any) and returns its first character.
    char Show() const;

private:
    std::string text_;
};

// ---- files --------------------------------------------------------------
// One line with its line feed (or up to the end of the file); a line holding
// ';' is cut there and ends with a line feed. No text at the end of the file.
std::optional<std::string> ReadLine(std::FILE* file);
// Creates a folder; an existing folder is no error. False on other failures.
bool MakeFolder(const std::string& nativePath);

// ---- command line -------------------------------------------------------
// The longest path the launcher takes, in characters: a path buffer of 260
// with its terminating zero.
constexpr std::size_t kMaxPathLength = 259;

// The program's arguments in the stored form in which the launcher keeps its
// names. The system hands them over as UTF-8; a path a user typed must name
// the same file after it has been turned back into a native path, so a word
// that is not UTF-8, that holds a character stored names cannot hold (outside
// Windows-1252), or that is longer than kMaxPathLength is refused: `problem`
// then says which word and why (the first such word). Every word is returned,
// converted as far as it can be, so that the options can still be read.
// `problem` stays empty when every word was taken.
std::vector<std::string> StoredArguments(const std::vector<std::string>& utf8Words, std::string& problem);

// ---- waiting ------------------------------------------------------------
// Waits the given milliseconds while dispatching window events through
// `pump` (the program's event pump: it runs pending window events and
// answers true when the program is quitting; without one the wait sleeps).
// 1 when the program is quitting (returned at once), 0 when the time is over.
int WaitKeepingWindowsAlive(const std::function<bool()>& pump, int milliseconds);

} // namespace launcher
