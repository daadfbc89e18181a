// CDravApp: the schematic editor's program context. It holds what every
// drawing the program has open shares: the editor's preferences and keyboard
// state, the dialogs and shell the drawings call on, the item pointers of the
// views and the main frame, the base of relative file names, the autosave
// settings, the file version in effect, the fonts and colours of
// operating-point and DSP labels, and the set-up server's mailbox. Whoever
// hosts drawings (the editor, a tool, a test) makes one and hands it to each
// drawing it creates; a drawing reaches it through App().
#pragma once

#include "platform/records.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/editor_services.h"

#include <cstdint>
#include <string>
#include <vector>

struct IpcMailbox;

namespace schematic {

class AutoDeleteRunner;

// Relative paths of stored file names, against the folder of the drawing
// whose path was given last. Both separators are taken; results use
// backslashes.
class RelativePaths {
public:
    void SetBase(const std::string& drawingPath);
    const std::string& Base() const { return m_base; }
    std::string MakeRelative(const std::string& path);
    std::string MakeAbsolute(const std::string& path) const;

private:
    std::string m_base;
    // The folders of m_base, split when a relative path is first asked.
    std::vector<std::string> m_baseFolders;
};

class CDravApp {
public:
    CDravApp();
    ~CDravApp();
    CDravApp(const CDravApp&) = delete;
    CDravApp& operator=(const CDravApp&) = delete;

    EditorPreferences& Preferences() { return m_preferences; }
    const EditorPreferences& Preferences() const { return m_preferences; }
    KeyState& Keys() { return m_keys; }

    // The editor's dialogs and shell: the defaults until others are
    // installed (not owned); nullptr restores the default.
    DialogServices& Dialogs() { return m_dialogs ? *m_dialogs : m_defaultDialogs; }
    void SetDialogServices(DialogServices* services) { m_dialogs = services; }
    EditorShell& Shell() { return m_shell ? *m_shell : m_defaultShell; }
    void SetShell(EditorShell* shell) { m_shell = shell; }
    // Shows the "Auto-Delete Files" window; null runs without one (Cancel).
    AutoDeleteRunner* AutoDeleteWindow() const { return m_autoDeleteRunner; }
    void SetAutoDeleteRunner(AutoDeleteRunner* runner) { m_autoDeleteRunner = runner; }
    // The mailbox address handed over by SetIpcPtr; null while none is set.
    IpcMailbox*& Mailbox() { return m_mailbox; }

    // The item pointers of the views and the main frame.
    CDravDrwgItem*& CurrentItem() { return m_currentItem; }       // the view's remembered item
    CDravDrwgItem*& LastPlacedItem() { return m_lastPlacedItem; } // the item placed or finished last
    CDravDrwgItem*& MainFrameItem() { return m_mainFrameItem; }   // the main frame's current item
    // Clears every pointer to an item that leaves its page or goes away.
    void ForgetItemPointers(const CDravDrwgItem* item) noexcept;

    RelativePaths& Paths() { return m_paths; }

    // The file version in effect: the current version outside loading and
    // saving; the file's version while one is read or written in another.
    std::int32_t& VersionInEffect() { return m_versionInEffect; }
    // The autosave interval in milliseconds, -1 when autosave is off.
    std::int32_t& AutosaveInterval() { return m_autosaveInterval; }
    // Set around questions and long operations (see platform::ScopedValue).
    bool& AutosaveSuppressed() { return m_autosaveSuppressed; }
    // Set while a drawing opens the drawing of one of its subdrawings.
    bool& OpeningHierarchicalDrawing() { return m_openingHierarchical; }

    // The labels of converted 7.x drawings named so far in this run (Label1,
    // Label2, ...: a later conversion goes on from here).
    int& ConvertedLabelCount() { return m_convertedLabelCount; }

    platform::LogFont& OpLabelFont() { return m_opLabelFont; }
    DspSettings& Dsp() { return m_dsp; }

private:
    EditorPreferences m_preferences;
    KeyState m_keys;
    DialogServices m_defaultDialogs;
    DialogServices* m_dialogs = nullptr;
    EditorShell* m_shell = nullptr;
    AutoDeleteRunner* m_autoDeleteRunner = nullptr;
    IpcMailbox* m_mailbox = nullptr;
    CDravDrwgItem* m_currentItem = nullptr;
    CDravDrwgItem* m_lastPlacedItem = nullptr;
    CDravDrwgItem* m_mainFrameItem = nullptr;
    RelativePaths m_paths;
    std::int32_t m_versionInEffect = kCurrentFileVersion;
    std::int32_t m_autosaveInterval = 30000;
    bool m_autosaveSuppressed = false;
    bool m_openingHierarchical = false;
    int m_convertedLabelCount = 0;
    platform::LogFont m_opLabelFont = DefaultOpLabelFont();
    DspSettings m_dsp;
    // Last, so that the drawings the default shell opened close while
    // everything above still stands.
    EditorShell m_defaultShell;
};

} // namespace schematic
