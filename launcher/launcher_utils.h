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

namespace launcher {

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
// The same box; then, while an optimizer batch has armed its abort point,
// abandons the batch through it.
void ShowBatchError(const std::string& text);
// The batch abort point: armed by the run controller for the time of an
// optimizer batch. Firing it runs the handler once and disarms it.
void ArmBatchAbort(std::function<void()> handler);
void DisarmBatchAbort();
bool BatchAbortArmed();
void FireBatchAbort();

void SetPendingMessage(const std::string& text);
void ClearPendingMessage();
// Shows the pending message (when any) and returns its first character.
char ShowPendingMessage();

// ---- files --------------------------------------------------------------
// One line with its line feed (or up to the end of the file); a line holding
// ';' is cut there and ends with a line feed. No text at the end of the file.
std::optional<std::string> ReadLine(std::FILE* file);
// Opens a file for the passes (the sharing modes of the original have no
// meaning here: every open is a plain one).
std::FILE* OpenShared(const std::string& nativeName, const char* mode);
// Creates a folder; an existing folder is no error. False on other failures.
bool MakeFolder(const std::string& nativePath);

// ---- waiting ------------------------------------------------------------
// The event pump the program installs: runs pending window events and
// answers true when the program is quitting. Without one the wait sleeps.
void SetEventPump(std::function<bool()> pump);
// Waits the given milliseconds while dispatching window events. 1 when the
// program is quitting (returned at once), 0 when the time is over.
int WaitKeepingWindowsAlive(int milliseconds);

} // namespace launcher
