#include "launcher/error_file.h"

#include "launcher/prep_files.h"
#include "platform/message_service.h"

#include <cerrno>

namespace launcher {

namespace {

PassErrorState g_errors;

constexpr const char* kErrorFile = "korvalen.err";

bool writeErrorFile(char c)
{
    const std::string native = PrepNativePath(kErrorFile, GetPrepFolders().project);
    PrepFile f(std::fopen(native.c_str(), "w"));
    bool ok = f && std::fputc(c, f.get()) != EOF;
    if (f && std::fclose(f.release()) != 0)
        ok = false;
    if (!ok)
        ShowPassError(FileFailureText("write", native, errno));
    return ok;
}

} // namespace

PassErrorState& PassErrors() { return g_errors; }

void ClearPassErrors() { g_errors = PassErrorState{}; }

void AppendErrorText(const std::string& message)
{
    if (g_errors.text.size() + message.size() < 255)
        g_errors.text += message;
}

void RaisePassError(int code)
{
    g_errors.code = code;
    if (!g_errors.text.empty())
        ShowPassError(g_errors.text);
    throw PassAbort{};
}

void RaisePassErrorWith(int code, const std::string& message)
{
    std::string shown = g_errors.text + message;
    AppendErrorText(message);
    g_errors.code = code;
    ShowPassError(shown);
    throw PassAbort{};
}

int PassErrorCode() { return g_errors.code; }
void SetPassErrorCode(int code) { g_errors.code = code; }

void ShowPassError(const std::string& text)
{
    platform::messages().show(text, "Marriks Error Message", platform::mb::IconError | platform::mb::SystemModal);
}

void ShowPassWarning(const std::string& text)
{
    platform::messages().show(text, "Marriks Warning Message", platform::mb::IconWarning | platform::mb::SystemModal);
}

void ResetErrorFile()
{
    writeErrorFile('0');
    g_errors.code = 0;
}

void MarkErrorFileFailed() { writeErrorFile('1'); }

char ReadErrorFile()
{
    PrepFile f(std::fopen(PrepNativePath(kErrorFile, GetPrepFolders().project).c_str(), "r"));
    if (!f)
        return '\0';
    int c = std::fgetc(f.get());
    return c == EOF ? '\0' : static_cast<char>(c);
}

} // namespace launcher
