/*
 * Two editing models work on copies of a plot's texts and write them back in Accept, so dropping a
 * model beforehand leaves the plots unchanged. The rename model checks each text as it enters the
 * list and then renames the plots that differ. The legend model treats an empty stored user text
 * as the mark of a generated legend, both when loading and when storing. The remaining functions
 * turn a file's status into display texts, with fields left empty where nothing could be read.
 */
#include "viewer/dialogs/plot_name_dialogs.h"

#include "platform/message_service.h"
#include "viewer/document/graph_doc.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace viewerdlg {

namespace {

bool same_nocase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Plot names are written into command scripts ("plot name.vector", the
// exported scripts), where a blank, a quote, a '.' or a ';' would split or
// end the name; such names are refused rather than written unreadable.
bool fits_script_text(const std::string& name)
{
    // Bytes above 0x7F pass, so UTF-8 letters are accepted. An empty name passes too; Commit turns
    // it away.
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F || c == '.' || c == '"' || c == '\'' || c == ';';
    });
}

} // namespace

// --- Rename Plot

RenamePlotModel::RenamePlotModel(graphdoc::CTrovaDoc& document) : document_(document)
{
    int index = 0;
    for (graph::CGraphPlot* plot : document.Plots()) {
        if (plot == document.CurrentPlot())
            current_ = index;
        items_.push_back({plot->GetName(), plot});
        ++index;
    }
}

void RenamePlotModel::Select(int index)
{
    if (index >= 0 && index < static_cast<int>(items_.size()))
        current_ = index;
}

// The length is counted in bytes, not characters. Duplicates are sought among the list's edited
// texts, ignoring case, rather than among the plots' present names: once "A" has been edited to
// "B" in the list, another item may take "A" but not "b". The current item is skipped so that it
// can keep its own name.
std::optional<std::string> RenamePlotModel::Refusal(const std::string& text) const
{
    if (text.size() > kMaxName)
        return "Please enter no more than " + std::to_string(kMaxName) + " characters.";
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (static_cast<int>(i) != current_ && same_nocase(items_[i].text, text))
            return "The name " + text + " is already used by another plot.";
    if (!fits_script_text(text))
        return "The name " + text + " can't be used for a plot: blanks, quotes, '.' and ';' are not allowed.";
    return std::nullopt;
}

bool RenamePlotModel::Commit(const std::string& text)
{
    if (const auto why = Refusal(text)) {
        platform::messages().show(*why, "Error", platform::mb::IconError | platform::mb::Ok);
        return false;
    }
    // An empty text is refused without a message. An empty list has no item to write to.
    if (text.empty() || items_.empty())
        return false;
    items_[current_].text = text;
    return true;
}

bool RenamePlotModel::Accept(const std::string& text)
{
    if (!Commit(text))
        return false;
    // The undo count is cleared once before the loop, so it is not reset between the renames of
    // one OK.
    document_.ClearUndoCount();
    bool renamed = false;
    for (const Item& item : items_)
        if (item.text != item.plot->GetName()) {
            document_.RenamePlotFromScript(item.plot, item.text);
            renamed = true;
        }
    if (renamed) {
        document_.SetModifiedFlag();
        document_.RefreshViewsAndScaling();
    }
    return true;
}

// --- Edit Axis Legends

AxisLegendsModel::AxisLegendsModel(graph::CGraphPlot& plot, int tab) : plot_(plot), current_(tab)
{
    const auto& entries = plot.LegendEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        std::string text;
        plot.BuildAxisTitle(text, e.axis, e.key, true, nullptr, nullptr, false);
        // The number in a Y tab is the entry's position among all legends: with the X legend at
        // position 0, the first Y legend is "Y1".
        axes_.push_back({e.axis == 0 ? "X" : "Y" + std::to_string(i), text, e.user_text.empty()});
    }
    if (!CurrentValid())
        current_ = 0;
}

std::string AxisLegendsModel::Generated(int index) const
{
    const auto& e = plot_.LegendEntries()[static_cast<std::size_t>(index)];
    std::string text;
    plot_.BuildAxisTitle(text, e.axis, e.key, true, nullptr, nullptr, true);
    return text;
}

void AxisLegendsModel::Commit(const std::string& text)
{
    // Text is dropped while the legend is generated, so the read-only edit's content can't replace
    // it.
    if (CurrentValid() && !axes_[current_].automatic)
        axes_[current_].legend = text;
}

void AxisLegendsModel::SelectTab(int tab)
{
    if (tab >= 0 && tab < static_cast<int>(axes_.size()))
        current_ = tab;
}

void AxisLegendsModel::SetAutomatic(bool on)
{
    if (!CurrentValid())
        return;
    Axis& a = axes_[current_];
    // Switching to manual keeps the generated text as the starting point for editing. Switching to
    // automatic replaces the user's text at once, and repeating it changes nothing.
    if (!on) {
        a.automatic = false;
    } else if (!a.automatic) {
        a.automatic = true;
        a.legend = Generated(current_);
    }
}

void AxisLegendsModel::GenerateAll()
{
    for (int i = 0; i < static_cast<int>(axes_.size()); ++i)
        if (!axes_[i].automatic) {
            axes_[i].automatic = true;
            axes_[i].legend = Generated(i);
        }
}

void AxisLegendsModel::Accept(const std::string& text)
{
    Commit(text);
    // The tab index doubles as the plot's legend entry index, so the entries must keep their order
    // while the model exists. A manual legend left empty is stored just like a generated one and
    // loads as automatic next time.
    for (std::size_t i = 0; i < axes_.size(); ++i)
        plot_.SetLegendUserText(i, axes_[i].automatic ? std::string() : axes_[i].legend);
    plot_.InvalidateAxisTitles();
}

// --- File properties

std::string FormatFileSize(std::uint64_t bytes)
{
    std::string digits = std::to_string(bytes);
    // Works from the right so that earlier insertions don't shift later positions: "1005003" has 7
    // digits, gets commas at 4 and then 1, and becomes "1,005,003". The position is signed because
    // it goes below zero, at once for numbers of one or two digits.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " bytes";
}

std::string FormatFileTime(std::time_t t)
{
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%c", &local);
    return std::string(buffer, n);
}

FileProperties ReadFileProperties(const graphdoc::CTrovaDoc& document, int version)
{
    FileProperties p;
    if (document.Path().empty()) {
        p.path = document.Title() + " has not been saved.";
        return p;
    }
    p.path = document.Path();
    struct statx st {};
    // On failure the path alone is shown and the other fields stay empty.
    if (statx(AT_FDCWD, p.path.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_CTIME, &st) != 0)
        return p;
    p.version = std::to_string(version);
    p.size = FormatFileSize(st.stx_size);
    // Not every file system keeps a birth time; the status change time
    // stands in for it there.
    const auto born = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec;
    p.created = FormatFileTime(static_cast<std::time_t>(born));
    p.modified = FormatFileTime(static_cast<std::time_t>(st.stx_mtime.tv_sec));
    return p;
}

} // namespace viewerdlg
