// CPartBrowserDriver: the drawing's client of the browser library's
// automation object. Every wrapper calls the browser member of the same name
// by its dispatch id. In-process objects that the browser works on (the
// editor's archive, node-name arrays, menus) travel as typed references,
// never as integers. A failed call throws platform::DispatchError.
#pragma once

#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace symbols {
// Only pointers to the archive pass through this header, so the bare declaration is enough; code
// that reaches into the archive includes symbols/versioned_archive.h itself.
class CVersionedArchive;
}

namespace schematic {

// The menu object the preferred-parts wrappers pass: its entries, "-" for a
// separator.
struct PreferredPartsMenu {
    std::vector<std::string> entries;
};

// Holds one shared reference to the browser object and no other state. Copies of a driver
// therefore talk to the same browser, and releasing one copy leaves the others attached.
class CPartBrowserDriver {
public:
    // The ProgID the drawing creates its browser object by.
    static constexpr const char* kProgId = "QeBrowser";

    // Starts detached: until CreateDispatch or AttachDispatch succeeds in giving it an object, the
    // wrappers answer empty values instead of throwing.
    CPartBrowserDriver() = default;
    // Explicit, so that a bare object pointer is not turned into a driver silently. A null pointer
    // gives the same detached state as the default constructor.
    explicit CPartBrowserDriver(std::shared_ptr<platform::Dispatch> object) : m_object(std::move(object)) {}

    // Creates the object by ProgID; false when it cannot be created.
    bool CreateDispatch(const char* progId = kProgId);
    // Replaces the reference held so far; the earlier object is destroyed here if this driver was
    // its last holder. Attaching null has the same effect as ReleaseDispatch.
    void AttachDispatch(std::shared_ptr<platform::Dispatch> object) { m_object = std::move(object); }
    // Drops this driver's share only: the object lives on while another holder, such as one that
    // copied SharedObject, keeps it.
    void ReleaseDispatch() { m_object.reset(); }
    // Borrowed, and null while detached. Do not keep the pointer across AttachDispatch or
    // ReleaseDispatch, since either may destroy the object it points to.
    platform::Dispatch* Object() const { return m_object.get(); }
    // The object itself, for publishing it to other programs.
    const std::shared_ptr<platform::Dispatch>& SharedObject() const { return m_object; }
    // True says only that a reference is held; a call can still fail and throw DispatchError.
    bool IsAttached() const { return m_object != nullptr; }

    // Wrappers, by dispatch id.
    std::int32_t DoBrowse(std::int32_t* parentWindow);                                                       // 3
    // The trailing numbers are the ids the browser answers to, not positions in this list, so they
    // have gaps: 4 is followed by 7. Moving a declaration must not change its number.
    std::string GetPartName(std::int32_t partId);                                                            // 4
    void RetirePart(std::int32_t partId);                                                                    // 7
    std::int32_t GetNewPartId(const std::string& kind, std::int32_t flag);                                   // 8
    std::string GetPartSymbol(std::int32_t partId);                                                          // 9
    std::int32_t DoLabel(std::int32_t partId, const std::string& caption);                                   // 11
    std::string GetLabelComment(std::int32_t partId);                                                        // 12
    std::string GetLabel(std::int32_t partId);                                                               // 13
    void InitNet(std::int32_t configuration);                                                                // 14
    // The node names go by pointer to the caller's own vector, which has to stay alive for the
    // length of the call.
    bool MAkeDravmont(std::int32_t partId, std::vector<std::string>* nodeNames, std::int32_t configuration); // 15
    void SetConfigName(std::int32_t configuration, const std::string& name);                                 // 17
    std::string GetDravmont(std::int32_t configuration, std::int32_t flag);                                  // 19
    void InitUnused();                                                                                       // 23
    bool SetUsed(std::int32_t partId);                                                                       // 24
    void DeleteUnused();                                                                                     // 25
    bool CanEditComment(std::int32_t partId);                                                                // 29
    std::int32_t GetNextProperty(std::int32_t partId, std::int32_t index);                                   // 31
    std::string getPropertyName(std::int32_t partId, std::int32_t index);                                    // 32
    std::string GetPropertyValue(std::int32_t partId, std::int32_t index);                                   // 33
    // The menu stays the caller's; it is passed by non-const pointer, so its entries may differ
    // after the call.
    void RestorePPLMenu(PreferredPartsMenu* menu);                                                           // 37
    bool SerializeBrowser(symbols::CVersionedArchive* archive);                                              // 39
    void SerializeClipboardBegin(symbols::CVersionedArchive* archive);                                       // 40
    void SerializeClipboardEnd(symbols::CVersionedArchive* archive);                                         // 41
    // The part id goes by pointer, so the member can change the caller's variable; use the
    // variable's value after the call, not a copy taken before it.
    void SerializeClipboardPart(symbols::CVersionedArchive* archive, std::int32_t* partId);                  // 42
    bool IsDirty();                                                                                          // 43
    void Simulate(bool rewrite);                                                                             // 44
    std::int32_t marriks();                                                                                  // 45
    void textedit();                                                                                         // 46
    void netEdit();                                                                                          // 48
    // Unlike AttachDispatch, this is a call to the browser that hands it an object of the
    // drawing's side; it does not choose which browser the driver talks to. For as long as the
    // browser keeps the shared reference, that object stays alive.
    void setDispatch(std::shared_ptr<platform::Dispatch> drawing);                                           // 49
    void DoIpc();                                                                                            // 50
    void SetLabel(std::int32_t partId, const std::string& text);                                             // 51
    void Dravmont4Convert(const std::string& path);                                                          // 52
    // Kind and name are both strings, so the compiler does not notice a swapped pair.
    std::int32_t MakeNewPartId(const std::string& kind, const std::string& name, std::int32_t flag);         // 53
    void SetPartSymbol(std::int32_t partId, const std::string& symbol);                                      // 54
    std::string GetPinout(std::int32_t partId, std::int32_t pin);                                            // 55
    void MechanicalProperties(std::int32_t partId);                                                          // 56
    std::string GetProjectName();                                                                            // 58
    void CancelQuit();                                                                                       // 59
    bool ReconnectToMarriks();                                                                               // 60
    bool OkToAtachTestpoint(std::int32_t partId, const std::string& suffix, std::int32_t testPointId,
                            std::int32_t pin);                                                                     // 61
    std::int32_t GetPartKey(std::int32_t partId);                                                                  // 62
    // CreateSubdrawingItem passes the subdrawing's name, the defining drawing's relative path and
    // the stream name, for example "AMP", "amp.drw" and "AMP.SUBDWG". It takes a negative answer
    // as a refusal and then makes no item.
    std::int32_t GetNewPartIdX(const std::string& subdrawing, const std::string& path, const std::string& stream); // 65
    // Takes the name first, whereas SetConfigName takes the configuration first; the types differ,
    // so a swapped call does not compile. FinishSubdrawing calls it after both node lists have
    // been sent.
    void SetSubAssyName(const std::string& name, std::int32_t configuration);                                      // 72
    std::string GetSubAssyNodes(std::int32_t configuration);                                                       // 73
    std::string GetSubAssyHiddenNodes(std::int32_t configuration);                                                 // 74
    // The ports travel as one string with a newline between names and none at the end: IN and OUT
    // make two lines. This wrapper and the next stand outside the id order of the list, after 74.
    void sendSubAssyNodes(const std::string& ports, std::int32_t configuration);                                   // 69
    // Same format as sendSubAssyNodes. FinishSubdrawing calls it even when no port is hidden, so
    // the browser then receives an empty string rather than no call.
    void sendHiddenSubAssyNodes(const std::string& ports, std::int32_t configuration);                             // 71
    void Export();                                                                                                 // 75
    std::string GetInstanceNames();                                                                                // 76
    // The answer matters beyond success or failure: on false, OnInstanceName refreshes the
    // operating-point labels of the drawing itself.
    bool SetInstanceName(const std::string& name);                                                                 // 77
    std::string GetProbeNodeName(const std::string& node, std::int32_t configuration);                             // 78
    void ShowTree(std::int32_t configuration);                                                                     // 79
    bool CheckCancelState();                                                                                       // 80
    void UpdateCache();                                                                                            // 81
    bool Busy();                                                                                                   // 82
    void SymbolEditorActive(bool active);                                                                          // 83
    void DoParameters();                                                                                           // 88
    void Import();                                                                                                 // 89
    // The two bools stand side by side, so a swapped pair compiles without a warning; check the
    // order at each call.
    bool SetParameters(const std::string& text, bool warn, bool flag);                                             // 90
    void SetPartComments(std::int32_t partId, const std::string& text);                                            // 91
    void ShowStdDlg();                                                                                             // 92
    void ShowMonteDlg();                                                                                           // 93
    void ShowOptDlg();                                                                                             // 94
    void ShowSweepDlg();                                                                                           // 95
    void ShowParamDlg();                                                                                           // 96
    void ShowToleranceDlg();                                                                                       // 97
    void DoAlter(std::int32_t partId);                                                                             // 98
    bool SeparateFromMarriks();                                                                                    // 99
    bool JoinMarriks();                                                              // 100
    std::string GetRefDes(std::int32_t partId);                                      // 101
    void OkToQuitMarriks(bool ok);                                                   // 102
    void BackAnnotateFromDDB();                                                      // 106
    void BrowseFootprint(std::int32_t partId);                                       // 107
    bool IsDrwgInProject(std::int32_t configuration);                                // 108
    void SimulateProject(bool rewrite);                                              // 109
    // Three integers in a row: part id, then number, then package index. The compiler cannot catch
    // them in the wrong order.
    void SetRefNum(std::int32_t partId, std::int32_t refNum, std::int32_t pkgIndex); // 110
    std::int32_t GetRefNum(std::int32_t partId);                                     // 111
    std::int32_t GetPkgSize(std::int32_t partId);                                    // 112
    std::int32_t GetPkgIndex(std::int32_t partId);                                   // 113
    void RestorePart(std::int32_t partId);                                           // 114
    bool DisplayPartHelp(const std::string& name);                                   // 119
    std::string GetPartNumValStr(std::int32_t partId);                               // 120
    void DisplayPropertyHelp(std::int32_t partId, std::int32_t property);            // 121
    std::int32_t GetIdFromRefDes(const std::string& refDes);                         // 122
    void ExportDSP();                                                                // 123
    void UpdateCoreInductorRef(std::int32_t partId);                                 // 124
    void ClearOldRefDes();                                                           // 125
    void SetRadioSaveState(std::int32_t value);                                      // 126
    std::int32_t GetRadioSaveState();                                                // 127
    std::int32_t ValidatePart(std::int32_t partId, std::int32_t configuration);      // 128

private:
    // Calls the member; with no object attached every call answers the
    // empty value (tools that run without a browser).
    platform::Variant Call(platform::DispId id, platform::DispatchArgs args = {});
    // The typed forms give the answer as a plain value, so a detached driver and a browser that
    // answered with an empty value look the same to the caller. Code that must tell them apart
    // asks IsAttached first.
    std::string CallString(platform::DispId id, platform::DispatchArgs args = {});
    std::int32_t CallInt(platform::DispId id, platform::DispatchArgs args = {});
    bool CallBool(platform::DispId id, platform::DispatchArgs args = {});

    // Null means detached. It is shared rather than owned alone because SharedObject hands it out
    // for publishing, so the browser object can outlive this driver.
    std::shared_ptr<platform::Dispatch> m_object;
};

} // namespace schematic
