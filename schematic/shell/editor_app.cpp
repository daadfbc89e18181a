#include "schematic/shell/editor_app.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

// Desktop entries quote arguments of Exec with double quotes; inside them
// '"', '`', '$' and '\' take a backslash.
std::string QuotedExec(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

bool WriteFile(const fs::path& path, const std::string& text, std::string* error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            if (error)
                *error = "Cannot write " + temporary.string() + ".";
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec && error)
        *error = "Cannot write " + path.string() + ": " + ec.message() + ".";
    return !ec;
}

fs::path DesktopPath(const std::string& dataHome) { return fs::path(dataHome) / "applications" / kDesktopFileName; }
fs::path MimePath(const std::string& dataHome) { return fs::path(dataHome) / "mime" / "packages" / kMimePackageName; }

} // namespace

std::string DesktopEntryText(const std::string& programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Dravmont\n"
           "GenericName=Schematic Editor\n"
           "Comment=Draw schematics and simulate them with the Korvalen suite\n"
           "Exec=" + QuotedExec(programPath) + " %F\n"
           "Terminal=false\n"
           "Categories=Development;Electronics;\n"
           "MimeType=" + std::string(kDrawingMimeType) + ";\n";
}

std::string MimePackageText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + std::string(kDrawingMimeType) + "\">\n"
           "    <comment>Korvalen schematic drawing</comment>\n"
           "    <glob pattern=\"*.dwg\"/>\n"
           "    <glob pattern=\"*.DWG\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

bool RegisterShellFileTypes(const std::string& dataHome, const std::string& programPath, std::string* error)
{
    if (dataHome.empty()) {
        if (error)
            *error = "No data folder: neither XDG_DATA_HOME nor HOME is set.";
        return false;
    }
    return WriteFile(DesktopPath(dataHome), DesktopEntryText(programPath), error) &&
           WriteFile(MimePath(dataHome), MimePackageText(), error);
}

bool UnregisterShellFileTypes(const std::string& dataHome, std::string* error)
{
    if (dataHome.empty()) {
        if (error)
            *error = "No data folder: neither XDG_DATA_HOME nor HOME is set.";
        return false;
    }
    std::error_code ec;
    fs::remove(DesktopPath(dataHome), ec);
    fs::remove(MimePath(dataHome), ec);
    if (ec && error)
        *error = ec.message();
    return !ec;
}

std::string UserDataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return {};
}

} // namespace drav5
