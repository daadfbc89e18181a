// Command ids of the commands the drawing runs itself (CDravDrawing::OnCommand):
// the display switches, saving and reverting, re-net, rubber-banding,
// preferences, subdrawings, the project's tree, export and cache, and the
// RefDes renumbering. The views and frames that pass these commands on name
// them here too.
#pragma once

namespace schematic::drawcmd {

// Display switches, in id order from FirstDisplaySwitch to LastDisplaySwitch.
constexpr int ShowCurrentOps = 33088, ShowPowerOps = 33089, ShowPartLabels = 33090, ShowNodeNumbers = 33091,
              ShowVoltageOps = 33092, ShowCurrentAndPowerOps = 33093, ShowObjects = 33094, ShowArt = 33095,
              ShowPinNumbers = 33096;
constexpr int FirstDisplaySwitch = ShowCurrentOps, LastDisplaySwitch = ShowPinNumbers;

constexpr int FileSave = 57603, FileSaveAs = 57604, FileSaveCopyAs = 57611, FileRevert = 32772;
constexpr int ReNetAll = 32779;
constexpr int Rubberbanding = 33100, NoRubberbanding = 33101;
constexpr int AutoDelete = 33117;
constexpr int SavePreferences = 32853, RestoreDefaultPreferences = 32852;
constexpr int MinPrintLineWidth = 33121;
constexpr int MakeSubdrawing = 33075, ReturnToParent = 33083;
constexpr int DrawingTree = 33084, UpdateCache = 33085, Export = 33086;
constexpr int DrawingProperties = 33026;
constexpr int RefDesManual = 33152, RefDesAutomatic = 33159;
// The parts-bin bar's close button, which reaches the drawing as a command
// and is taken there without doing anything.
constexpr int PartsBinBarClose = 1671;

} // namespace schematic::drawcmd
