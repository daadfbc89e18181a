// Save As Script: a command script that rebuilds the document (its plots
// and traces, margins, master-trace link and labels) when it is run.
#include "common/text_utils.h"
#include "viewer/document/graph_doc.h"

#include <cstdio>
#include <memory>

namespace graphdoc {
namespace {

// Script files keep CR LF line ends on every system.
std::string with_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // The carriage return goes in before every line feed, even one that already has its own,
        // so the text passed in must end its lines with a bare '\n'.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string CTrovaDoc::ProposedScriptFileName() const
{
    const std::string name = Title();
    // Cuts at the first dot: "amp.v2.cir" gives "amp.SCP". Without a dot, find returns npos and
    // the whole title is kept.
    return name.substr(0, name.find('.')) + ".SCP";
}

std::string CTrovaDoc::BuildDocumentScriptFile()
{
    std::string script = ExportDocumentScript();
    if (script.empty())
        return {};
    // One nonzero margin writes all four, in the order top, bottom, left, right. The line joins
    // the script before the rewrite, while the master link and labels below are added after it and
    // stay as written.
    if (margin_top_ || margin_bottom_ || margin_left_ || margin_right_)
        script += "setmargins " + std::to_string(margin_top_) + " " + std::to_string(margin_bottom_) + " " +
                  std::to_string(margin_left_) + " " + std::to_string(margin_right_) + "\r\n";
    std::vector<std::string> lines;
    if (!RewriteUpdateScript(script, lines, nullptr))
        return {};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (master_plot_ && master_trace_) {
        text += "setplot " + QuoteForScript(master_plot_->GetName()) + "\n";
        text += "setvec " + QuoteForScript(master_trace_->GetVectorName(1)) + "\n";
        text += "linkmaster\n";
    }
    for (const graph::CBaseLabel* label : labels_)
        if (const std::string label_script = label->ExportScript(); !label_script.empty())
            text += label_script + "\n";
    return text;
}

bool CTrovaDoc::OnSaveAsScript(const std::string& path)
{
    return OnSaveAsScript([&path](const std::string&) { return path; });
}

bool CTrovaDoc::OnSaveAsScript(const std::function<std::string(const std::string&)>& choose_path)
{
    // Built before the path is asked for, so an empty script returns false without calling
    // choose_path.
    const std::string text = BuildDocumentScriptFile();
    if (text.empty())
        return false;
    const std::string path = choose_path(ProposedScriptFileName());
    if (path.empty())
        return false;
    // Binary mode stops Windows from expanding each '\n' again, which would turn CR LF into CR CR
    // LF.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        Shell().MessageBoxCaptioned("Unable to open or create the file\r\n'" + path + "'.", "Save Script Error",
                                    ViewerShell::Icon::Warning);
        return false;
    }
    const std::string bytes = with_crlf(text);
    return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

} // namespace graphdoc
