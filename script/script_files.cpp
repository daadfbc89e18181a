// File names with a leading %name% (a folder taken from the script
// environment or a shell variable), and the runs command, which runs a
// script file through the active document.
#include <cstdlib>

#include "platform/byte_stream.h"
#include "platform/paths.h"
#include "script/script.h"

namespace script {

namespace {

constexpr std::size_t kLongestFolderName = 260;

// The folder a %name% stands for: the script environment first, then a text
// shell variable.
bool folder_of(const std::string& name, std::string& folder)
{
    if (std::optional<std::string> value = graph().script_environment(name)) {
        folder = *value;
        return true;
    }
    return cp_getvar_string(name, folder);
}

} // namespace

std::optional<std::string> GraphHooks::script_environment(const std::string& name)
{
    // Without a document the launcher's folder is this install tree.
    if (text_eq_nocase(name, "Marriksdir") && !platform::installRoot().empty())
        return platform::installRoot();
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

bool expand_file_folder(const std::string& given, const char* command, std::string& path)
{
    path = given;
    if (given.empty() || given[0] != '%')
        return true;
    const std::size_t close = given.find('%', 1);
    if (close == std::string::npos || close == 1 || close - 1 > kLongestFolderName) {
        script_fprintf(Stream::Err, "Error: improper %s argument, %s\n", command, given.c_str());
        return false;
    }
    const std::string name = given.substr(1, close - 1);
    std::string folder;
    if (!folder_of(name, folder)) {
        script_fprintf(Stream::Err, "Error: environment not found for %s\n", name.c_str());
        return false;
    }
    std::string rest = given.substr(close + 1);
    if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    path = folder + rest;
    return true;
}

void com_runs(const Words& words)
{
    std::string path;
    if (words.empty() || !expand_file_folder(text_unquote(words[0]), "runs", path))
        return;
    std::string text;
    try {
        const std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        script_fprintf(Stream::Err, "Error: Can't open %s to read\n", path.c_str());
        return;
    }
    script_fputs(text, Stream::Out);
    if (!text.empty() && text.back() != '\n')
        script_fputc('\n', Stream::Out);
    if (graph().run_text(text))
        return;
    // Without a document the text runs once the running script has ended.
    queue_script_text(text);
}

} // namespace script
