// The main frame's placement in the profile and the Command window's
// script files.
#include "viewer/app/ui/main_frame.h"

#include "common/korvalen_file_dialog.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/ui/main_frame_windows.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/app/window_state.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/document/graph_doc.h"

#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <fstream>

namespace trova {

namespace {

constexpr const char* kScriptFilter = "Plotvane5 Scripts (*.SCP)|*.SCP||";
// LoadWindowState compares only with kShowMaximized; any other stored value brings the window back
// at its normal size.
constexpr std::uint32_t kShowNormal = 1, kShowMaximized = 3;

// Right and bottom lie one past the last pixel, unlike QRect::right() and bottom(). A QRect at 10,
// 20 of size 300 by 200 becomes 10, 20, 310, 220, and qrect_of turns that back into the same
// rectangle.
platform::Rect32 rect_of(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
QRect qrect_of(const platform::Rect32& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

platform::WindowPlacement placement_of(const QWidget& w, std::uint32_t show)
{
    platform::WindowPlacement p;
    p.showCmd = show;
    // For a maximized window the rectangle it returns to is stored; its current geometry would
    // make the full-screen size the normal one.
    p.normalPosition = rect_of(w.isMaximized() ? w.normalGeometry() : w.geometry());
    return p;
}

void write_placement(const char* entry, const platform::WindowPlacement& p)
{
    const auto bytes = EncodePlacement(p);
    platform::writeProfileBinary(kProfileName, kPreferencesSection, entry, bytes.data(), bytes.size());
}

// Gives nothing when the entry is missing, which makes LoadWindowState stop at that point.
std::optional<platform::WindowPlacement> read_placement(const char* entry)
{
    const auto bytes = platform::getProfileBinary(kProfileName, kPreferencesSection, entry);
    return bytes ? DecodePlacement(*bytes) : std::nullopt;
}

void write_bar(const char* entry, const QDockWidget* dock)
{
    // Without a dock the entry from an earlier run stays in the profile.
    if (!dock)
        return;
    const auto bytes = EditBarRecord{dock->width(), dock->height(), dock->isFloating()}.Encode();
    platform::writeProfileBinary(kProfileName, kPreferencesSection, entry, bytes.data(), bytes.size());
}

std::optional<EditBarRecord> read_bar(const char* entry)
{
    const auto bytes = platform::getProfileBinary(kProfileName, kPreferencesSection, entry);
    return bytes ? EditBarRecord::Decode(*bytes) : std::nullopt;
}

QRect virtual_screen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Covers all screens of the desktop, so a window on a second monitor counts as visible. The
    // fixed size serves only when Qt reports no screen.
    return screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
}

} // namespace

// Writes what LoadWindowState reads back under the same entry names. A dialog that does not exist
// is skipped, and its earlier entries remain.
void CMainFrame::SaveWindowState()
{
    write_placement("MainWindow", placement_of(*this, isMaximized() ? kShowMaximized : kShowNormal));
    if (add_trace_) {
        // The dialogs are stored as normal whether shown or hidden; their visibility has an entry
        // of its own.
        write_placement("AddWaveform", placement_of(*add_trace_, kShowNormal));
        add_trace_visible_ = add_trace_->isVisible();
        platform::writeProfileInt(kProfileName, kPreferencesSection, "VisWaveformDlg", add_trace_visible_ ? 1 : 0);
    }
    if (scaling_) {
        write_placement("Scaling", placement_of(*scaling_, kShowNormal));
        scaling_visible_ = scaling_->isVisible();
        platform::writeProfileInt(kProfileName, kPreferencesSection, "VisScalingDlg", scaling_visible_ ? 1 : 0);
        tools_->SaveScalingMode();
    }
    // Qt finds docks and tool bars in this state by their object names, so changing a name loses
    // the stored place of that bar.
    const QByteArray dock_state = saveState();
    platform::writeProfileBinary(kProfileName, kPreferencesSection, "DockState", dock_state.constData(),
                                 static_cast<std::size_t>(dock_state.size()));
    write_bar("Command", command_dock_);
    write_bar("Output", output_dock_);
    tools_->SaveWindowState();
}

// Geometry and docks are restored only if all three placements can be read; otherwise the window
// keeps its defaults. The visibility flags are read on the way, so the Add Waveform flag may
// already have changed when a missing Scaling entry ends the method.
void CMainFrame::LoadWindowState()
{
    const auto main = read_placement("MainWindow");
    if (!main)
        return;
    const auto add_trace = read_placement("AddWaveform");
    if (!add_trace)
        return;
    // The present flag is the default, so a missing entry changes nothing.
    add_trace_visible_ =
        platform::getProfileInt(kProfileName, kPreferencesSection, "VisWaveformDlg", add_trace_visible_) != 0;
    const auto scaling = read_placement("Scaling");
    if (!scaling)
        return;
    scaling_visible_ =
        platform::getProfileInt(kProfileName, kPreferencesSection, "VisScalingDlg", scaling_visible_) != 0;

    platform::Rect32 frame_rect = main->normalPosition;
    platform::Rect32 add_rect = add_trace->normalPosition;
    platform::Rect32 scaling_rect = scaling->normalPosition;
    // Only the stored position counts for Scaling; its size comes from the dialog as built. With a
    // stored left of 100 and a width of 320, the right edge becomes 420, and the screen check
    // works with the real extent.
    if (scaling_) {
        scaling_rect.right = scaling_rect.left + scaling_->width();
        scaling_rect.bottom = scaling_rect.top + scaling_->height();
    }
    // The rectangles go in by address, so the code below uses them as the call leaves them.
    BringOntoScreen({&frame_rect, &add_rect, &scaling_rect}, rect_of(virtual_screen()));
    // The normal geometry is set before maximizing, so that the window has this rectangle to
    // return to.
    setGeometry(qrect_of(frame_rect));
    if (main->showCmd == kShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // An empty rectangle is not used. The dialog is only moved, and its stored size is not
    // applied.
    if (add_trace_ && add_rect.right > add_rect.left)
        add_trace_->move(add_rect.left, add_rect.top);
    if (scaling_ && scaling_rect.right > scaling_rect.left)
        scaling_->move(scaling_rect.left, scaling_rect.top);
    tools_->LoadScalingMode();

    const auto command = read_bar("Command");
    const auto output = read_bar("Output");
    // Only docks stored as floating are sized here. The size of a docked one is decided by the
    // main window's layout, which restoreState has yet to set up.
    for (auto [record, dock] : {std::pair{command, command_dock_}, std::pair{output, output_dock_}})
        if (record && record->floating && dock)
            dock->resize(record->width, record->height);
    if (const auto state = platform::getProfileBinary(kProfileName, kPreferencesSection, "DockState"))
        restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), static_cast<int>(state->size())));
    // This must follow restoreState, which lays the docks out anew and would undo the sizes.
    // resizeDocks handles one direction at a time, hence the two calls.
    for (auto [record, dock] : {std::pair{command, command_dock_}, std::pair{output, output_dock_}}) {
        if (record && !record->floating && dock) {
            resizeDocks({dock}, {record->width}, Qt::Horizontal);
            resizeDocks({dock}, {record->height}, Qt::Vertical);
        }
    }
}

// --- Command window files ------------------------------------------------------

void CMainFrame::OnLoadScript()
{
    common::CKorvalenFileDlg dialog(true, "SCP", script_name_, kScriptFilter, this, kProfileName);
    dialog.SetTitle("Load Command Script");
    dialog.SetRecentFolderSection(kScriptFolderSection, app_.ProgramFolder() + "scripts", false, kRecentFolderCount);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return;
    const std::string path = dialog.GetPathName();
    QFile file(QString::fromStdString(path));
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // readAll has no way to report a failure itself, so the file's error is checked after it. On
    // failure the Command window, the script name and the changed flag stay as they were.
    if (!opened || file.error() != QFileDevice::NoError) {
        platform::messages().show("Unable to open or read the file\n'" + path + "'.", "Load Script Error",
                                  platform::mb::Ok | platform::mb::IconWarning);
        return;
    }
    std::string text = bytes.toStdString();
    // A script that does not start with a * or ; line gets one naming its file: "x = 1" from
    // /s/a.SCP becomes "* /s/a.SCP", a line break, then "x = 1". The test for an empty text comes
    // first because text[0] is read next, and an empty file yields just the added line.
    if (text.empty() || (text[0] != '*' && text[0] != ';'))
        text = "* " + path + "\r\n" + text;
    SetCommandText(text);
    const std::size_t slash = path.find_last_of('/');
    // /s/a.SCP leaves a.SCP, and a path without a slash is kept whole. The file dialogs for
    // loading and saving propose this name next time.
    script_name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cleared after the text is set, so that filling the window does not count as a change by the
    // user.
    script_changed_ = false;
}

bool CMainFrame::SaveDocumentAsScript(graphdoc::CTrovaDoc& document)
{
    // The document proposes a name and gets the chosen path from the callback, or an empty string
    // if the dialog is cancelled.
    return document.OnSaveAsScript([this](const std::string& proposed) {
        common::CKorvalenFileDlg dialog(false, "SCP", proposed, kScriptFilter, this, kProfileName);
        dialog.SetTitle("Save As Script");
        dialog.SetRecentFolderSection(kScriptFolderSection, app_.ProgramFolder() + "scripts", false,
                                      kRecentFolderCount);
        return dialog.DoModal() == common::CKorvalenFileDlg::IDOK ? dialog.GetPathName() : std::string();
    });
}

// False covers both a cancelled dialog and a failed write. The changed flag then stays as it was,
// so the script still counts as unsaved if it did before.
bool CMainFrame::OnSaveScript()
{
    common::CKorvalenFileDlg dialog(false, "SCP", script_name_, kScriptFilter, this, kProfileName);
    dialog.SetTitle("Save Command Script");
    dialog.SetRecentFolderSection(kScriptFolderSection, app_.ProgramFolder() + "scripts", false, kRecentFolderCount);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return false;
    const std::string path = dialog.GetPathName();
    // Binary mode keeps the line ends built below from being translated again. Opening empties an
    // existing file, so its old content is gone even if the write then fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        platform::messages().show("Unable to open or create the file\r\n'" + path + "'.", "Save Script Error",
                                  platform::mb::Ok | platform::mb::IconWarning);
        return false;
    }
    std::string text;
    // Brings mixed line ends to CR LF: every CR is dropped and one is put before each LF, so
    // "a\r\nb\n" becomes "a\r\nb\r\n". A CR without an LF disappears.
    for (char c : GetCommandText()) {
        if (c == '\r')
            continue;
        if (c == '\n')
            text += '\r';
        text += c;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Output is buffered, so an error such as a full disk may show only at the flush; the stream
    // is tested after it.
    out.flush();
    if (!out) {
        platform::messages().show("Failed while writing to the file\r\n'" + path + "'.", "Save Script Error",
                                  platform::mb::Ok | platform::mb::IconWarning);
        return false;
    }
    script_changed_ = false;
    return true;
}

} // namespace trova
