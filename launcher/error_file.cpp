/*
 * Keeps the error state of a preprocessing pass in PrepRun and tells the user about failures in
 * message boxes. A pass collects text with AppendErrorText and then stops through one of the
 * raising functions, which store the code, show the text and throw PassAbort. The error file is a
 * second channel, on disk: it is reset to '0', marked '1' on failure and read back as one
 * character.
 */
#include "launcher/error_file.h"

#include "common/control_bytes.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <cerrno>

namespace launcher {

namespace {

constexpr const char* kErrorFile = "korvalen.err";

bool writeErrorFile(const PrepRun& run, char c)
{
    const std::string native = PrepNativePath(run, kErrorFile, run.folders.project);
    PrepFile f = OpenNewPrepFile(native, "w");
    bool ok = f && std::fputc(c, f.get()) != EOF;
    // The character may reach the disk only at the close, so a failed close counts as a failed
    // write. release() gives up ownership first, so the handle is not closed twice.
    if (f && std::fclose(f.release()) != 0)
        ok = false;
    if (!ok)
        ShowPassError(FileFailureText("write", native, errno));
    return ok;
}

} // namespace

void ClearPassErrors(PrepRun& run)
{
    run.errors = PassErrorState{};
}

void AppendErrorText(PrepRun& run, const std::string& message)
{
    // The sum must stay below 255: a text of 250 characters takes a message of 4 but drops one of
    // 5.
    if (run.errors.text.size() + message.size() < 255)
        run.errors.text += message;
}

void RaisePassError(PrepRun& run, int code)
{
    run.errors.code = code;
    if (!run.errors.text.empty())
        ShowPassError(run.errors.text);
    throw PassAbort{};
}

void RaisePassErrorWith(PrepRun& run, int code, const std::string& message)
{
    // Joined before the append, which may drop the message.
    std::string shown = run.errors.text + message;
    AppendErrorText(run, message);
    run.errors.code = code;
    ShowPassError(shown);
    throw PassAbort{};
}

int PassErrorCode(const PrepRun& run)
{
    return run.errors.code;
}
void SetPassErrorCode(PrepRun& run, int code)
{
    run.errors.code = code;
}

void ShowPassError(const std::string& text)
{
    platform::messages().show(text, "Marriks Error Message", platform::mb::IconError | platform::mb::SystemModal);
}

std::string EngineFailureText(const std::string& what, const std::string& listing,
                              const std::vector<std::string>& listingErrors)
{
    if (listing.empty())
        return what + "\nNo listing was written.";
    if (listingErrors.empty())
        return what + "\nThe listing " + platform::utf8ToCp1252(listing) + " names no error.";
    return what + "\n" + korvalen::EscapedWithin(listingErrors.front(), kShownListingErrorLength);
}

void ShowPassWarning(const std::string& text)
{
    platform::messages().show(text, "Marriks Warning Message", platform::mb::IconWarning | platform::mb::SystemModal);
}

void ResetErrorFile(PrepRun& run)
{
    writeErrorFile(run, '0');
    run.errors.code = 0;
}

void MarkErrorFileFailed(const PrepRun& run)
{
    writeErrorFile(run, '1');
}

char ReadErrorFile(const PrepRun& run)
{
    PrepFile f(std::fopen(PrepNativePath(run, kErrorFile, run.folders.project).c_str(), "r"));
    if (!f)
        return '\0';
    // Kept as an int so that EOF stays distinct from a character.
    int c = std::fgetc(f.get());
    return c == EOF ? '\0' : static_cast<char>(c);
}

} // namespace launcher
