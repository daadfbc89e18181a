/*
 * Passes calls on to the part browser, an automation object that CreateDispatch makes from its
 * program id and that must exist before other calls have any effect. Each method packs its
 * arguments in a fixed order and sends them under a fixed number through Call, directly or by a
 * helper that turns the answer into a string, integer or flag. The object pointer is the only
 * state used here. While it is null, methods do nothing and answer an empty string, 0 or false,
 * which callers cannot tell from a real answer of the same value.
 */
#include "schematic/document/part_browser_driver.h"

#include "symbols/versioned_archive.h"

namespace schematic {

using platform::Variant;

// Calling it again replaces the object in use; the answer tells whether one is held afterwards.
bool CPartBrowserDriver::CreateDispatch(const char* progId)
{
    try {
        m_object = platform::createObject(progId);
    } catch (const platform::DispatchError&) {
        // Without the reset, a failed second attempt would leave the earlier object in place and
        // the method would report success.
        m_object.reset();
    }
    return m_object != nullptr;
}

// Sends one method call by its number. Errors raised by invoke are not caught here or in the
// helpers and travel on to the caller of the public method.
Variant CPartBrowserDriver::Call(platform::DispId id, platform::DispatchArgs args)
{
    if (!m_object)
        return {};
    return m_object->invoke(id, platform::CallKind::Method, std::move(args));
}

// Tests for an empty answer before converting, since an empty value stands for no object as well
// as for a method that returned nothing.
std::string CPartBrowserDriver::CallString(platform::DispId id, platform::DispatchArgs args)
{
    Variant v = Call(id, std::move(args));
    return v.isEmpty() ? std::string() : v.toString();
}

// An empty answer becomes 0, not -1, so a negative result can only come from the browser itself.
std::int32_t CPartBrowserDriver::CallInt(platform::DispId id, platform::DispatchArgs args)
{
    Variant v = Call(id, std::move(args));
    return v.isEmpty() ? 0 : v.toInt();
}

bool CPartBrowserDriver::CallBool(platform::DispId id, platform::DispatchArgs args)
{
    Variant v = Call(id, std::move(args));
    return v.isEmpty() ? false : v.toBool();
}

// The editor hands over no menu of the browser's kind: the browser then
// works on its own preferred-parts list and sends the new menu back through
// LoadPPLmenu.
std::int32_t CPartBrowserDriver::DoBrowse(std::int32_t*)
{
    // The empty value still fills the argument's place, so that the browser gets one argument; the
    // pointer passed in is ignored.
    return CallInt(3, {Variant()});
}

std::string CPartBrowserDriver::GetPartName(std::int32_t partId)
{
    return CallString(4, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::RetirePart(std::int32_t partId)
{
    Call(7, {Variant::fromInt(partId)});
}

std::int32_t CPartBrowserDriver::GetNewPartId(const std::string& kind, std::int32_t flag)
{
    return CallInt(8, {Variant::fromString(kind), Variant::fromInt(flag)});
}

// With no browser the name is empty, the same answer that the conversion of old drawings takes as
// having no library symbol.
std::string CPartBrowserDriver::GetPartSymbol(std::int32_t partId)
{
    return CallString(9, {Variant::fromInt(partId)});
}

std::int32_t CPartBrowserDriver::DoLabel(std::int32_t partId, const std::string& caption)
{
    return CallInt(11, {Variant::fromInt(partId), Variant::fromString(caption)});
}

std::string CPartBrowserDriver::GetLabelComment(std::int32_t partId)
{
    return CallString(12, {Variant::fromInt(partId)});
}

std::string CPartBrowserDriver::GetLabel(std::int32_t partId)
{
    return CallString(13, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::InitNet(std::int32_t configuration)
{
    Call(14, {Variant::fromInt(configuration)});
}

// The node names go as a reference to the caller's own vector, so it must live until the call
// returns. False also comes back when no browser is held.
bool CPartBrowserDriver::MAkeDravmont(std::int32_t partId, std::vector<std::string>* nodeNames,
                                      std::int32_t configuration)
{
    return CallBool(15, {Variant::fromInt(partId), Variant::fromRef(nodeNames), Variant::fromInt(configuration)});
}

// Configuration first, then the name; SetSubAssyName sends the same two in the other order.
void CPartBrowserDriver::SetConfigName(std::int32_t configuration, const std::string& name)
{
    Call(17, {Variant::fromInt(configuration), Variant::fromString(name)});
}

std::string CPartBrowserDriver::GetDravmont(std::int32_t configuration, std::int32_t flag)
{
    return CallString(19, {Variant::fromInt(configuration), Variant::fromInt(flag)});
}

// InitUnused, SetUsed and DeleteUnused are three separate calls; nothing is remembered here
// between them, so their order is up to the caller.
void CPartBrowserDriver::InitUnused()
{
    Call(23);
}

bool CPartBrowserDriver::SetUsed(std::int32_t partId)
{
    return CallBool(24, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::DeleteUnused()
{
    Call(25);
}

bool CPartBrowserDriver::CanEditComment(std::int32_t partId)
{
    return CallBool(29, {Variant::fromInt(partId)});
}

// With no browser the answer is 0 every time, so a loop over properties must not wait for a
// negative index to end.
std::int32_t CPartBrowserDriver::GetNextProperty(std::int32_t partId, std::int32_t index)
{
    return CallInt(31, {Variant::fromInt(partId), Variant::fromInt(index)});
}

std::string CPartBrowserDriver::getPropertyName(std::int32_t partId, std::int32_t index)
{
    return CallString(32, {Variant::fromInt(partId), Variant::fromInt(index)});
}

std::string CPartBrowserDriver::GetPropertyValue(std::int32_t partId, std::int32_t index)
{
    return CallString(33, {Variant::fromInt(partId), Variant::fromInt(index)});
}

void CPartBrowserDriver::RestorePPLMenu(PreferredPartsMenu* menu)
{
    Call(37, {Variant::fromRef(menu)});
}

// With no browser nothing is read or written and the answer is false, so the caller must not go on
// as if the archive had been handled.
bool CPartBrowserDriver::SerializeBrowser(symbols::CVersionedArchive* archive)
{
    return CallBool(39, {Variant::fromRef(archive)});
}

void CPartBrowserDriver::SerializeClipboardBegin(symbols::CVersionedArchive* archive)
{
    Call(40, {Variant::fromRef(archive)});
}

void CPartBrowserDriver::SerializeClipboardEnd(symbols::CVersionedArchive* archive)
{
    Call(41, {Variant::fromRef(archive)});
}

// Unlike the other methods, this one passes the part id as a reference to the caller's integer,
// which lets the browser change it; read it again after the call.
void CPartBrowserDriver::SerializeClipboardPart(symbols::CVersionedArchive* archive, std::int32_t* partId)
{
    Call(42, {Variant::fromRef(archive), Variant::fromIntRef(partId)});
}

// No browser counts as nothing changed.
bool CPartBrowserDriver::IsDirty()
{
    return CallBool(43);
}

void CPartBrowserDriver::Simulate(bool rewrite)
{
    Call(44, {Variant::fromBool(rewrite)});
}

std::int32_t CPartBrowserDriver::marriks()
{
    return CallInt(45);
}

void CPartBrowserDriver::textedit()
{
    Call(46);
}

void CPartBrowserDriver::netEdit()
{
    Call(48);
}

// The shared pointer is moved into the argument and no copy is kept here, so this class does not
// keep the drawing alive once the call is over.
void CPartBrowserDriver::setDispatch(std::shared_ptr<platform::Dispatch> drawing)
{
    Call(49, {Variant::fromObject(std::move(drawing))});
}

void CPartBrowserDriver::DoIpc()
{
    Call(50);
}

void CPartBrowserDriver::SetLabel(std::int32_t partId, const std::string& text)
{
    Call(51, {Variant::fromInt(partId), Variant::fromString(text)});
}

void CPartBrowserDriver::Dravmont4Convert(const std::string& path)
{
    Call(52, {Variant::fromString(path)});
}

// The order is kind, name, flag. Kind and name are both strings, so swapped arguments still
// compile and only the browser could notice.
std::int32_t CPartBrowserDriver::MakeNewPartId(const std::string& kind, const std::string& name, std::int32_t flag)
{
    return CallInt(53, {Variant::fromString(kind), Variant::fromString(name), Variant::fromInt(flag)});
}

void CPartBrowserDriver::SetPartSymbol(std::int32_t partId, const std::string& symbol)
{
    Call(54, {Variant::fromInt(partId), Variant::fromString(symbol)});
}

std::string CPartBrowserDriver::GetPinout(std::int32_t partId, std::int32_t pin)
{
    return CallString(55, {Variant::fromInt(partId), Variant::fromInt(pin)});
}

void CPartBrowserDriver::MechanicalProperties(std::int32_t partId)
{
    Call(56, {Variant::fromInt(partId)});
}

std::string CPartBrowserDriver::GetProjectName()
{
    return CallString(58);
}

void CPartBrowserDriver::CancelQuit()
{
    Call(59);
}

bool CPartBrowserDriver::ReconnectToMarriks()
{
    return CallBool(60);
}

std::int32_t CPartBrowserDriver::GetPartKey(std::int32_t partId)
{
    return CallInt(62, {Variant::fromInt(partId)});
}

// Three strings in a row, again with no help from the compiler: the order must stay subdrawing,
// path, stream.
std::int32_t CPartBrowserDriver::GetNewPartIdX(const std::string& subdrawing, const std::string& path,
                                               const std::string& stream)
{
    return CallInt(65, {Variant::fromString(subdrawing), Variant::fromString(path), Variant::fromString(stream)});
}

void CPartBrowserDriver::SetSubAssyName(const std::string& name, std::int32_t configuration)
{
    Call(72, {Variant::fromString(name), Variant::fromInt(configuration)});
}

std::string CPartBrowserDriver::GetSubAssyNodes(std::int32_t configuration)
{
    return CallString(73, {Variant::fromInt(configuration)});
}

std::string CPartBrowserDriver::GetSubAssyHiddenNodes(std::int32_t configuration)
{
    return CallString(74, {Variant::fromInt(configuration)});
}

// Numbers 69 and 71 send the ports, while 73 and 74 fetch nodes; here the text goes before the
// configuration.
void CPartBrowserDriver::sendSubAssyNodes(const std::string& ports, std::int32_t configuration)
{
    Call(69, {Variant::fromString(ports), Variant::fromInt(configuration)});
}

void CPartBrowserDriver::sendHiddenSubAssyNodes(const std::string& ports, std::int32_t configuration)
{
    Call(71, {Variant::fromString(ports), Variant::fromInt(configuration)});
}

void CPartBrowserDriver::Export()
{
    Call(75);
}

std::string CPartBrowserDriver::GetInstanceNames()
{
    return CallString(76);
}

bool CPartBrowserDriver::SetInstanceName(const std::string& name)
{
    return CallBool(77, {Variant::fromString(name)});
}

std::string CPartBrowserDriver::GetProbeNodeName(const std::string& node, std::int32_t configuration)
{
    return CallString(78, {Variant::fromString(node), Variant::fromInt(configuration)});
}

void CPartBrowserDriver::ShowTree(std::int32_t configuration)
{
    Call(79, {Variant::fromInt(configuration)});
}

// False without a browser, so a caller polling this never sees a cancel.
bool CPartBrowserDriver::CheckCancelState()
{
    return CallBool(80);
}

void CPartBrowserDriver::UpdateCache()
{
    Call(81);
}

// An absent browser counts as idle, so waiting for this to turn false ends at once.
bool CPartBrowserDriver::Busy()
{
    return CallBool(82);
}

void CPartBrowserDriver::SymbolEditorActive(bool active)
{
    Call(83, {Variant::fromBool(active)});
}

void CPartBrowserDriver::DoParameters()
{
    Call(88);
}

void CPartBrowserDriver::Import()
{
    Call(89);
}

bool CPartBrowserDriver::SetParameters(const std::string& text, bool warn, bool flag)
{
    return CallBool(90, {Variant::fromString(text), Variant::fromBool(warn), Variant::fromBool(flag)});
}

void CPartBrowserDriver::SetPartComments(std::int32_t partId, const std::string& text)
{
    Call(91, {Variant::fromInt(partId), Variant::fromString(text)});
}

void CPartBrowserDriver::ShowStdDlg()
{
    Call(92);
}

void CPartBrowserDriver::ShowMonteDlg()
{
    Call(93);
}

void CPartBrowserDriver::ShowOptDlg()
{
    Call(94);
}

void CPartBrowserDriver::ShowSweepDlg()
{
    Call(95);
}

void CPartBrowserDriver::ShowParamDlg()
{
    Call(96);
}

void CPartBrowserDriver::ShowToleranceDlg()
{
    Call(97);
}

void CPartBrowserDriver::DoAlter(std::int32_t partId)
{
    Call(98, {Variant::fromInt(partId)});
}

bool CPartBrowserDriver::SeparateFromMarriks()
{
    return CallBool(99);
}

bool CPartBrowserDriver::JoinMarriks()
{
    return CallBool(100);
}

std::string CPartBrowserDriver::GetRefDes(std::int32_t partId)
{
    return CallString(101, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::OkToQuitMarriks(bool ok)
{
    Call(102, {Variant::fromBool(ok)});
}

void CPartBrowserDriver::BackAnnotateFromDDB()
{
    Call(106);
}

void CPartBrowserDriver::BrowseFootprint(std::int32_t partId)
{
    Call(107, {Variant::fromInt(partId)});
}

bool CPartBrowserDriver::IsDrwgInProject(std::int32_t configuration)
{
    return CallBool(108, {Variant::fromInt(configuration)});
}

void CPartBrowserDriver::SimulateProject(bool rewrite)
{
    Call(109, {Variant::fromBool(rewrite)});
}

// Three integers in the order part id, reference number, package index; GetRefNum and GetPkgIndex
// ask for the last two one at a time.
void CPartBrowserDriver::SetRefNum(std::int32_t partId, std::int32_t refNum, std::int32_t pkgIndex)
{
    Call(110, {Variant::fromInt(partId), Variant::fromInt(refNum), Variant::fromInt(pkgIndex)});
}

std::int32_t CPartBrowserDriver::GetRefNum(std::int32_t partId)
{
    return CallInt(111, {Variant::fromInt(partId)});
}

std::int32_t CPartBrowserDriver::GetPkgSize(std::int32_t partId)
{
    return CallInt(112, {Variant::fromInt(partId)});
}

std::int32_t CPartBrowserDriver::GetPkgIndex(std::int32_t partId)
{
    return CallInt(113, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::RestorePart(std::int32_t partId)
{
    Call(114, {Variant::fromInt(partId)});
}

bool CPartBrowserDriver::DisplayPartHelp(const std::string& name)
{
    return CallBool(119, {Variant::fromString(name)});
}

std::string CPartBrowserDriver::GetPartNumValStr(std::int32_t partId)
{
    return CallString(120, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::DisplayPropertyHelp(std::int32_t partId, std::int32_t property)
{
    Call(121, {Variant::fromInt(partId), Variant::fromInt(property)});
}

std::int32_t CPartBrowserDriver::GetIdFromRefDes(const std::string& refDes)
{
    return CallInt(122, {Variant::fromString(refDes)});
}

void CPartBrowserDriver::ExportDSP()
{
    Call(123);
}

void CPartBrowserDriver::UpdateCoreInductorRef(std::int32_t partId)
{
    Call(124, {Variant::fromInt(partId)});
}

void CPartBrowserDriver::ClearOldRefDes()
{
    Call(125);
}

void CPartBrowserDriver::SetRadioSaveState(std::int32_t value)
{
    Call(126, {Variant::fromInt(value)});
}

std::int32_t CPartBrowserDriver::GetRadioSaveState()
{
    return CallInt(127);
}

// 0 is also the answer with no browser, so whatever 0 means to the caller must allow for no check
// having run.
std::int32_t CPartBrowserDriver::ValidatePart(std::int32_t partId, std::int32_t configuration)
{
    return CallInt(128, {Variant::fromInt(partId), Variant::fromInt(configuration)});
}

// The part's id comes first and the test point's third, with the suffix between them; mixing up
// the two ids still compiles. Without a browser the answer is false, the same as a refusal.
bool CPartBrowserDriver::OkToAtachTestpoint(std::int32_t partId, const std::string& suffix, std::int32_t testPointId,
                                            std::int32_t pin)
{
    return CallBool(61, {Variant::fromInt(partId), Variant::fromString(suffix), Variant::fromInt(testPointId),
                         Variant::fromInt(pin)});
}

} // namespace schematic
