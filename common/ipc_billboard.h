// The mailbox of the suite: one 1,032-byte block of named shared memory
// through which the launcher, the schematic side, the waveform viewer, the
// text editor and the simulator engine coordinate. Each program marks its
// presence in a byte of its own; requests are single bytes that one side
// writes and the serving side clears; a few character fields carry the
// circuit name, the project folder and texts passed between programs.
//
// No lock guards the bytes: every program reads and writes them from its
// user-interface thread in polling passes. Accesses go through volatile
// pointers so that a polling loop always sees the other programs' stores.
//
// An IpcBillboard maps the block by name (open) or works over a caller's
// 1,032-byte buffer (the programs' logic tests). Every accessor checks its
// offsets against the block; on an unmapped billboard reads give 0 and
// writes do nothing.
#pragma once

#include "platform/shared_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class IpcBillboard {
public:
    static constexpr std::size_t kSize = 1032;
    static constexpr std::string_view kName = "marrik_shared_memory";

    // ---- Byte offsets -------------------------------------------------------
    // Presence, generation and state.
    static constexpr std::size_t kBusyWord = 0;           // uint32 LE: 1 during a preprocessing pass
    static constexpr std::size_t kEditorPresent = 8;      // 1 while a text editor runs
    static constexpr std::size_t kEditorDocState = 10;    // kDocState... values of the text editor
    static constexpr std::size_t kViewerPresent = 14;     // waveform viewer present
    static constexpr std::size_t kViewerReady = 15;       // 1 once the viewer takes probe requests
    static constexpr std::size_t kEditorGeneration = 22;  // kGeneration from a current text editor
    static constexpr std::size_t kViewerGeneration = 23;  // kGeneration while a current viewer holds the block
    static constexpr std::size_t kLauncherPresent = 24;   // kLauncherMark, | kLauncherBatchBit; 0 when gone
    static constexpr std::size_t kSchematicPresent = 34;  // schematic side linked to the launcher
    static constexpr std::size_t kSchematicDocState = 36; // kSchematic... document states
    static constexpr std::size_t kSchematicGeneration = 43;
    static constexpr std::size_t kLauncherServing = 61; // 1 while a user's launcher holds a project

    // Requests to the launcher.
    static constexpr std::size_t kRequestCode = 60;         // kRequest... codes 1 to 6
    static constexpr std::size_t kLetterRequestRun = 11;    // 'i', 'n', 's' from outside programs
    static constexpr std::size_t kLetterRequestTool = 13;   // 'e', 'i', 'n' from outside programs
    static constexpr std::size_t kLetterRequestFile = 37;   // 'i', 'o', 'x', 'r', 't', 's' from outside programs
    static constexpr std::size_t kSchematicSimRequest = 33; // 1: the schematic side asks for a run

    // Commands from the launcher and files for the text editor.
    static constexpr std::size_t kEditorCommand = 9;          // 'i', 'r', 'q', 'c'
    static constexpr std::size_t kEditorFile = 12;            // kFile... letters
    static constexpr std::size_t kSchematicCommand = 35;      // 'r', 'x', 'q'
    static constexpr std::size_t kSchematicStartRequest = 41; // 1 when the launcher starts the schematic editor
    static constexpr std::size_t kSimulatorCommand = 49;      // 'q', else 1 run on / 0 pause

    // Save handshakes.
    static constexpr std::size_t kSchematicSaveDone = 45;
    static constexpr std::size_t kHandshake = 54; // kHandshake... bits
    static constexpr std::size_t kEditorSaveDone = 58;

    // Simulator bytes.
    static constexpr std::size_t kSimulatorRunning = 48; // bit 0 while the simulator runs
    static constexpr std::size_t kSimulatorBusy = 50;
    static constexpr std::size_t kRemoteSimRequest = 51;
    static constexpr std::size_t kCompletionStatus = 52; // kStatusErrors, kStatusShowOutput or 0
    static constexpr std::size_t kSimRequestMarkA = 53;  // cleared by the schematic side on a run request
    static constexpr std::size_t kSimulatorStarted = 55;
    static constexpr std::size_t kSimRequestMarkB = 56; // cleared by the schematic side on a run request
    static constexpr std::size_t kNoEditorOnErrors = 57;
    static constexpr std::size_t kEditorOnOutput = 47; // open the text editor on status 'a'
    static constexpr std::size_t kVersionsMixed = 27;

    // Character fields.
    struct TextField {
        std::size_t offset;
        std::size_t size; // bytes, the terminating zero included
    };
    static constexpr TextField kEditorCommandLine{88, 256}; // second editor's command line
    static constexpr TextField kObjectiveValue{668, 50};    // last optimizer objective, as text
    static constexpr TextField kCircuitName{718, 40};       // circuit name without extension
    static constexpr TextField kProjectFolder{758, 241};    // project folder ending with '\'
    // Output listing path: length byte at 408, then that many characters, no
    // terminating zero; 260 bytes in all.
    static constexpr std::size_t kOutputPath = 408;
    static constexpr std::size_t kOutputPathSize = 260;
    static constexpr std::size_t kOutputPathMaxLength = 255;

    // ---- Values -------------------------------------------------------------
    static constexpr std::uint8_t kLauncherMark = 'G';      // byte 24 while the launcher runs
    static constexpr std::uint8_t kLauncherBatchBit = 0x08; // byte 24 during a Monte Carlo or optimizer batch
    static constexpr std::uint8_t kLauncherLinkBit = 0x40;  // byte 24 bit the schematic side tests
    static constexpr std::uint8_t kGeneration = 4;          // bytes 22, 23, 43

    // Request codes (byte 60).
    static constexpr std::uint8_t kRequestRaiseLauncher = 1;
    static constexpr std::uint8_t kRequestTextEditor = 2;
    static constexpr std::uint8_t kRequestSimulate = 3;
    static constexpr std::uint8_t kRequestViewer = 4;
    static constexpr std::uint8_t kRequestSchematic = 5;
    static constexpr std::uint8_t kRequestCloseAll = 6;

    // Command letters (bytes 9, 35, 49).
    static constexpr std::uint8_t kCommandQuit = 'q';
    static constexpr std::uint8_t kCommandRaise = 'r';
    static constexpr std::uint8_t kCommandSaveBeforeRun = 'x'; // schematic side
    static constexpr std::uint8_t kCommandSaveAndClose = 'c';  // text editor
    static constexpr std::uint8_t kCommandOpenProject = 'i';   // text editor
    static constexpr std::uint8_t kSimulatorRun = 1;           // byte 49
    static constexpr std::uint8_t kSimulatorPause = 0;         // byte 49

    // Files for the text editor (byte 12).
    static constexpr std::uint8_t kFileCircuit = 't';
    static constexpr std::uint8_t kFileOutput = 'o';
    static constexpr std::uint8_t kFileNetlist = 'k';
    static constexpr std::uint8_t kFileIntermediate = 'x';
    static constexpr std::uint8_t kFileErrors = 'e';

    // Letter requests (bytes 11, 13, 37).
    static constexpr std::uint8_t kAskViewer = 'i';
    static constexpr std::uint8_t kAskSchematic = 'n';
    static constexpr std::uint8_t kAskSimulate = 's';
    static constexpr std::uint8_t kAskTextEditor = 'e';         // byte 13
    static constexpr std::uint8_t kAskEditorOutput = 'o';       // byte 37, copied into byte 12
    static constexpr std::uint8_t kAskEditorIntermediate = 'x'; // byte 37, copied into byte 12
    static constexpr std::uint8_t kAskEditorRaise = 'r';        // byte 37
    static constexpr std::uint8_t kAskEditorCircuit = 't';      // byte 37

    // Completion status (byte 52).
    static constexpr std::uint8_t kStatusErrors = 'e';
    static constexpr std::uint8_t kStatusShowOutput = 'a';

    // Handshake bits (byte 54).
    static constexpr std::uint8_t kHandshakeEditor = 0x01;
    static constexpr std::uint8_t kHandshakeSchematicSave = 0x02;

    // Simulator running bits (byte 48).
    static constexpr std::uint8_t kSimulatorRunningBit = 0x01;
    static constexpr std::uint8_t kSimulatorBatchStart = 0x05; // ORed in by a batch

    // Text editor document states (byte 10).
    static constexpr std::uint8_t kEditorNoDocument = 0;
    static constexpr std::uint8_t kEditorDocumentOpen = 1;
    static constexpr std::uint8_t kEditorAsksRun = 2;
    static constexpr std::uint8_t kEditorSaveCancelled = 3;
    static constexpr std::uint8_t kEditorWithoutLauncher = 4;

    // Schematic document states (byte 36).
    static constexpr std::uint8_t kSchematicSaved = 0;
    static constexpr std::uint8_t kSchematicModified = 1;
    static constexpr std::uint8_t kSchematicAsksRun = 2;

    // ---- Life -------------------------------------------------------------
    IpcBillboard() = default;
    // Works over a caller's buffer, which must outlive the billboard.
    explicit IpcBillboard(std::span<std::uint8_t, kSize> block) noexcept : view_(block.data()) {}
    ~IpcBillboard() = default;
    IpcBillboard(IpcBillboard&& other) noexcept;
    IpcBillboard& operator=(IpcBillboard&& other) noexcept;
    IpcBillboard(const IpcBillboard&) = delete;
    IpcBillboard& operator=(const IpcBillboard&) = delete;

    // The opening rule of every program: use the block if it exists, else
    // create it; only the creator finds it zero-filled (created() is true).
    // A billboard that is already open is released first.
    platform::SharedMemoryResult open(std::string_view name = kName);
    // Unmaps the block (or lets go of the caller's buffer).
    void release() noexcept;

    bool isOpen() const noexcept { return view_ != nullptr; }
    bool created() const noexcept { return memory_.created(); }

    // ---- Bytes ------------------------------------------------------------
    // 0 when the offset is outside the block or nothing is mapped.
    std::uint8_t byte(std::size_t offset) const noexcept;
    // False (and nothing written) when the offset is outside the block or
    // nothing is mapped.
    bool setByte(std::size_t offset, std::uint8_t value) noexcept;
    bool setBits(std::size_t offset, std::uint8_t mask) noexcept;
    bool clearBits(std::size_t offset, std::uint8_t mask) noexcept;
    bool clear(std::size_t offset) noexcept { return setByte(offset, 0); }
    // An engine is loaded on this mailbox: its running bit (byte 48) is set.
    bool engineRunning() const noexcept { return (byte(kSimulatorRunning) & kSimulatorRunningBit) != 0; }

    std::uint32_t busyWord() const noexcept;
    bool setBusyWord(std::uint32_t value) noexcept;

    // ---- Texts ------------------------------------------------------------
    // The text up to its first zero byte or the end of the field.
    std::string text(TextField field) const;
    // Writes at most size - 1 bytes of the text (up to an embedded zero) and a
    // terminating zero; bytes after the terminator keep their value. Returns
    // the number of characters written.
    std::size_t setText(TextField field, std::string_view value) noexcept;

    // The length-prefixed output listing path (at most 255 characters).
    std::string outputPath() const;
    // Writes the length byte and at most 255 characters, no terminator.
    // Returns the number of characters written.
    std::size_t setOutputPath(std::string_view path) noexcept;

    // ---- Launcher operations on the block --------------------------------
    // The command byte is written only while the addressed program is present
    // (schematic side: byte 34 -> 35; text editor: 8 -> 9; simulator: 48 -> 49).
    bool commandSchematic(std::uint8_t letter) noexcept;
    bool commandTextEditor(std::uint8_t letter) noexcept;
    bool commandSimulator(std::uint8_t letter) noexcept;

    enum class ProjectWrite {
        Written,
        NameTooShort,  // four characters or fewer: nothing written
        FolderTooLong, // the folder does not fit its field: nothing written
    };
    // The mailbox part of making a circuit current: the circuit file name
    // without its four-character extension, cut to 39 characters, into the
    // circuit-name field; the folder into the project-folder field; and the
    // command 'i' to the text editor (without the presence test).
    ProjectWrite setProject(std::string_view circuitFileName, std::string_view projectFolder) noexcept;

    // The launcher's clearing at its end: bytes 24, 61 and 54, then 8, 14, 34,
    // 48, 50, 54, 60, 24 and 61, in this order. For an engine that another
    // launcher started, 48 and 50 can be kept, and 24 (the mark it watches).
    // The caller releases afterwards.
    void clearAtLauncherExit(bool keepSimulatorBytes = false, bool keepLauncherMark = false) noexcept;

    // ---- Names ------------------------------------------------------------
    // The private mailbox of a circuit, which the launcher and the engine use
    // with their option -uniquebill: the circuit file's absolute native path
    // without its extension, its folder with symbolic links, "." and ".."
    // resolved. So the launcher of "/w/amp.cir" and an engine on its
    // prepared "/w/amp.ckt" (or on "amp.ckt" in the folder /w) meet in one
    // mailbox, and circuits in different files or folders never do. A
    // relative path is taken from the current folder; a component that does
    // not exist as written is matched as nativePathFor matches it (an entry of
    // that name in another case), so that the name follows the file the
    // programs open.
    static std::string uniqueBillboardName(std::string_view circuitNativePath);
    // The launcher's mailbox name: the circuit's private name when the option
    // is set and there is a circuit, else kName.
    static std::string launcherBillboardName(std::string_view circuitNativePath, bool uniquebill);

private:
    bool inBlock(std::size_t offset, std::size_t length) const noexcept
    {
        return view_ != nullptr && offset <= kSize && length <= kSize - offset;
    }

    platform::SharedMemory memory_;
    std::uint8_t* view_ = nullptr;
};
