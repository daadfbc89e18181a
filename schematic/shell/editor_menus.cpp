/*
 * Holds the editor's menu bar as one constant, flat table, answers lookups in it, and builds the
 * entries of popups whose contents are known only at run time. Nesting is expressed by row order
 * alone: RowsOfMenu cuts out one top-level menu and DirectPopups finds its outer popups, and
 * RunTimePopupsOf and PopupIndexOf build on both. The entry builders number their commands from a
 * fixed first id by list index, so turning a chosen id back into a page or name needs the same
 * list in the same order. Nothing here keeps changeable state, so the functions can be called in
 * any order.
 */
#include "schematic/shell/editor_menus.h"

#include "schematic/shell/about.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace schematic {

namespace {

using K = MenuRowKind;
using R = RunTimeMenu;

// The caption is stored with its "&", and RowsOfMenu compares it exactly, so callers have to pass
// "&File" and not "File".
constexpr MenuRow Menu(const char* caption)
{
    return {K::Menu, 0, caption};
}
// A separator with a run-time kind also marks a place for entries. RunTimePopupsOf does not report
// it, because that function looks at popups only.
constexpr MenuRow Sep(R runTime = R::None)
{
    return {K::Separator, 0, "", "", "", runTime};
}
// Opens a popup that has to be closed by End() within the same menu. A run-time kind does not rule
// out fixed rows: "Pa&ges" has both, while "P&referred Parts" has none.
constexpr MenuRow Popup(const char* caption, R runTime = R::None)
{
    return {K::Popup, 0, caption, "", "", runTime};
}
// Fields left out take the defaults of MenuRow, which are empty strings and not null. MenuItemText
// relies on this when it reads the first character of the shortcut.
constexpr MenuRow End()
{
    return {K::EndPopup};
}
// The shortcut comes before the prompt here, while Doc has them the other way round. Both are
// plain strings, so a swapped pair still compiles and would put the prompt where a key sequence
// belongs. The route stays at its default, MenuRoute::Window.
constexpr MenuRow Cmd(int id, const char* text, const char* shortcut = "", const char* prompt = "")
{
    return {K::Command, id, text, shortcut, prompt};
}
// A command the drawing runs itself.
constexpr MenuRow Doc(int id, const char* text, const char* prompt = "", const char* shortcut = "")
{
    // The prompt comes third because few drawing commands have a shortcut; "&Save" passes "Ctrl+S"
    // last. The row fields themselves keep the same order as in Cmd.
    return {K::Command, id, text, shortcut, prompt, R::None, MenuRoute::Drawing};
}

// Row order is the structure: a menu runs up to the next Menu row, and each Popup needs its End()
// before that, or the depth count in DirectPopups goes wrong. A key is written twice, after the
// tab in the text and in the shortcut field, and both have to change together. Configurations and
// Pages end with a fixed separator ahead of their run-time entries; the set-ups popup has none
// there, because SetupMenuEntries supplies its own. Popup order matters too, since PopupIndexOf
// counts by it.
constexpr MenuRow kRows[] = {
    Menu("&File"),
    Cmd(57600, "&New\tCtrl+N", "Ctrl+N", "Create a new drawing.\nNew"),
    Cmd(57601, "&Open...\tCtrl+O", "Ctrl+O", "Open an existing drawing.\nOpen"),
    Cmd(57602, "&Close", "", "Close the active drawing window.\nClose"),
    Doc(57603, "&Save\tCtrl+S", "Save the active drawing document.\nSave", "Ctrl+S"),
    Doc(57604, "Save &As...", "Save the active drawing under a new name.\nSave As"),
    Doc(57611, "Save Cop&y As...", "Save a copy of the active drawing under a new name.\nSave Copy As"),
    Sep(),
    Doc(33107, "Import Spice &Model", "Import a SPICE model into the model library.\nImport Model"),
    Cmd(33069, "&Update Part Database...", "", "Rebuild the part database from the model libraries.\nUpdate Parts"),
    Sep(),
    Cmd(57609, "&Print...\tCtrl+P", "Ctrl+P", "Print the page of the active window.\nPrint"),
    Cmd(57606, "Print Set&up...", "", "Choose the printer and the paper.\nPrint Setup"),
    Sep(),
    Cmd(32942, "&New Symbol", "", "Create a new symbol in the symbol editor.\nNew Symbol"),
    Cmd(32943, "&Open Symbol...", "", "Open a symbol library in the symbol editor.\nOpen Symbol"),
    Sep(R::RecentSymbols),
    Sep(R::RecentFiles),
    Cmd(57665, "E&xit", "", "Quit the editor; you are asked to save changed drawings.\nExit"),

    Menu("&Edit"),
    Cmd(57643, "&Undo\tCtrl+Z", "Ctrl+Z", "Undo the last action.\nUndo"),
    Cmd(57644, "&Redo\tShift+Ctrl+Z", "Shift+Ctrl+Z", "Redo the last undone action.\nRedo"),
    Sep(),
    Cmd(57635, "Cu&t\tCtrl+X", "Ctrl+X", "Cut the selection and put it on the Clipboard.\nCut"),
    Cmd(57634, "&Copy\tCtrl+C", "Ctrl+C; Shift+Ctrl+C", "Copy the selection and put it on the Clipboard.\nCopy"),
    Cmd(57637, "&Paste\tCtrl+V", "Ctrl+V", "Insert the Clipboard contents.\nPaste"),
    Cmd(57632, "Cl&ear\tDel", "Del", "Erase the selection.\nErase"),
    Sep(),
    Popup("Select &All"),
    Cmd(32782, "In Current &Layer\tCtrl+A", "Ctrl+A", "Select all items in the current layer.\nSelect All  (layer)"),
    Cmd(32783, "In Current &Page", "", "Select all items in the current page.\nSelect All  (page)"),
    Cmd(32784, "In &All Configurations", "", "Select all items in all configurations.\nSelect All  (all)"),
    End(),
    Sep(),
    Cmd(32774, "+  Rotate", "", "Rotate the object cw 90 degrees.\nRotate 90"),
    Cmd(32970, "-   Flip", "", "Flip the selected object horizontally.\nFlip Horizontal"),
    Cmd(33145, "Move to Fr&ont", "", "Move the selected item to the front.\nMove Front"),
    Cmd(33146, "Move to Bac&k", "", "Move the selected item to the back.\nMove Back"),
    Cmd(33027, "Move to &Layer...", "", "Move the selected items to a different layer.\nChange Layer"),
    Sep(),
    Cmd(57636, "&Find...\tCtrl+F", "Ctrl+F", "Find the specified part or node.\nFind"),
    Cmd(33189, "Find Passed Para&ms\tCtrl+M", "Ctrl+M",
        "Find the parts named in the passed parameters.\nPassed Params"),
    Sep(),
    Cmd(32906, "Edit S&ymbol", "", "Edit the selected part's symbol in the symbol editor.\nEdit Symbol"),
    Doc(33148, "Selected Artwork to Sy&mbol...", "Combine selected artwork into a symbol.\nArt to Sym"),
    Doc(33141, "&Back-Annotate from BAE", "Back-annotate from a BAE Project File\nUpdate from BAE"),
    Popup("Re-Assi&gn RefDes"),
    Cmd(33152, "Manual...", "", "Manually reassign RefDes names to parts.\nRe RefDes Man"),
    Cmd(33159, "Automatic", "", "Automatically reassign RefDes names by location.\nRe RefDes Auto"),
    End(),
    Cmd(57856, "&Insert New Object...", "", "Insert new embedded object\nNew Object"),

    Menu("&Parts"),
    Cmd(kPartsBrowser, "&X     Parts Browser...", "", "Browse the parts library.\nBrowse Parts"),
    Popup("&SPICE Letters"),
    Cmd(32802, "&V     Voltage Source"),
    Cmd(32803, "&I      Current Source"),
    Cmd(32804, "&R\tResistor"),
    Cmd(32805, "&L\tInductor"),
    Cmd(32806, "&K\tMutual Inductor"),
    Cmd(32807, "&C\tCapacitor"),
    Cmd(32808, "&T\tIdeal T Line"),
    Cmd(32809, "&U\tRCRD Lossy T Line"),
    Cmd(32810, "4&O\tRLCG Lossy T Line"),
    Cmd(32811, "&S\tSwitch V Control"),
    Cmd(32812, "4&W\tSwitch I Control"),
    Cmd(32813, "&D\tDiode"),
    Cmd(32814, "&Q\tN-BJT"),
    Cmd(32815, "2Q\tP-BJT"),
    Cmd(32816, "&J\tN-JFET"),
    Cmd(32817, "2J\tP-JFET"),
    Cmd(32818, "&M\tN-MOS"),
    Cmd(32819, "2M\tP-MOS"),
    Cmd(32820, "&4Z\tN-MFET"),
    Cmd(32821, "&5Z\tP-MFET"),
    Cmd(32822, "&B\tArbitrary V out"),
    Cmd(32823, "&2B\tArbitrary I out"),
    Cmd(32824, "&E\tVolts --> Volts"),
    Cmd(32825, "&F\tAmps --> Amps"),
    Cmd(32826, "&H\tAmps --> Volts"),
    Cmd(32827, "&G\tVolts --> Amps"),
    End(),
    Popup("P&referred Parts", R::PreferredParts),
    End(),
    Popup("&Test Points"),
    Cmd(32828, "&Y\tVoltage"),
    Cmd(32829, "&2Y\tDifferential Volt."),
    Cmd(32830, "&3Y\tCurrent"),
    Cmd(32831, "&4Y\tPower"),
    Cmd(33122, "&6Y\tCurrent Subcircuit"),
    End(),
    Cmd(kPlaceGround, "&O     Ground"),
    Cmd(kPlaceContinuation, "&Z     Continuation"),
    Sep(),
    Cmd(32775, "&Part Properties...", "",
        "Examine/edit the electrical properties of the selected part.\nPart Properties"),
    Cmd(32781, "&Node Names...", "", "Examine/edit all node names for the selected part.\nNode Names"),
    Cmd(33002, "&Mechanical Properties...", "",
        "Examine/edit the mechanical properties of the selected part.\nMechanical Properties"),
    Cmd(33150, "&Footprint...", "", "Change the footprint for the selected part.\nFootprint"),
    Cmd(33109, "Send Selected Script", "", "Send the selected script to the named application.\nSend Script"),
    Sep(),
    Doc(33085, "&Update Cache...", "Synchronize Drawing with Libraries"),

    Menu("&Options"),
    Popup("&Configurations", R::Configurations),
    Cmd(32901, "&Edit...", "", "Edit the drawing's configuration list.\nConfigurations"),
    Sep(),
    End(),
    Popup("Pa&ges", R::Pages),
    Cmd(32850, "Edit...", "", "Edit the drawing's page list.\nPages"),
    Sep(),
    End(),
    Cmd(32900, "&Layers...", "", "Edit the drawing's layer list.\nLayers"),
    Sep(),
    Cmd(32959, "&Fit to Page\tF6", "F6", "Zoom to fit the page\nFit to Page"),
    Cmd(33012, "Zoom &In (2x)\tF7", "F7", "Zoom in to twice current scale\nZoom In"),
    Cmd(33013, "Zoom &Out\tF8", "F8", "Zoom out to half current scale\nZoom Out"),
    Cmd(33014, "1/4 Default Size"),
    Cmd(33015, "1/2 Default Size"),
    Cmd(33016, "&Default Size"),
    Cmd(33017, "2x Default Size"),
    Cmd(33018, "4x Default Size"),
    Cmd(32987, "Default &Scale Factor...", "", "Set the scale a drawing opens with.\nScale Factor"),
    Sep(),
    Cmd(32851, "Show &Grid", "", "Show or hide the grid dots.\nShow Grid"),
    Cmd(32965, "Grid Siz&e...", "", "Select the grid spacing.\nGrid Size"),
    Cmd(32967, "&Snap Parts to Grid", "", "Allow part positioning only on grid points.\nSnap Part To Grid"),
    Cmd(33147, "&Snap Art To Grid", "", "Allow artwork positioning only on grid points.\nSnap Art To Grid"),
    Cmd(32963, "&Drawing Page Size...", "", "Select the drawing's page size and orientation.\nPage Size"),
    Cmd(33031, "&Border and Title Block...", "", "Select a page border size and spacing.\nBorder"),
    Sep(),
    Cmd(32854, "&Font...", "", "Select the font used for labels.\nFont"),
    Cmd(32964, "Text &Justification...", "", "Select the text justification used for labels\nJustification"),
    Cmd(32902, "Drawing &Item Colors...", "", "Select drawing item colors.\nDrawing Item Colors"),
    Cmd(32975, "Gl&obal Colors...", "", "Select application wide colors.\nGlobal Colors"),
    Cmd(33151, "&Wire Line Width...", "", "Set the width of wires in the drawing\nWire Width"),
    Cmd(33162, "Significant Digits...", "", "Set the number of significant digits for OP labels\nSig Digits"),
    Popup("S&how"),
    Doc(33090, "Part &Labels", "Show or hide the part labels.\nPart Labels"),
    Doc(33091, "&Node Numbers && Labels", "Show or hide the node numbers and labels.\nNode Numbers"),
    Doc(33092, "OP &Voltages", "Show or hide operating point voltages.\nOP Voltages"),
    Doc(33088, "OP &Currents", "Show or hide operating point currents.\nOP Currents"),
    Doc(33089, "OP Po&wers", "Show or hide operating point powers.\nOP Powers"),
    Doc(33094, "Wave&forms", "Show or hide the embedded waveforms.\nWaveforms"),
    Doc(33095, "&Artwork", "Show or hide the artwork.\nArtwork"),
    Doc(33096, "&Pin Numbers", "Show or hide the pin numbers.\nPin Numbers"),
    End(),
    Sep(),
    Cmd(33110, "&Warn of Parameter Change", "", "Warn when parameters are going to be changed.\nWarm Param Cange"),
    Doc(33100, "&Rubberbanding", "Move the wire connections with the items moved.\nRubberbanding"),
    Doc(33106, "&Mixed Signal Properties...", "Display the Mixed Signal Logic Levels dialog.\nMixed Signal Prop"),
    Doc(33117, "Auto-Delete &Files...", "Auto-delete files when closing a project.\nAuto Delete"),
    Sep(),
    Cmd(32966, "Show &Rulers", "", "Show or hide the rulers.\nRulers"),
    Cmd(32973, "Show &Toolbar", "", "Show or hide the tool bar.\nToolbar"),
    Cmd(33071, "&Customize Toolbar...", "", "Choose the buttons of the tool bar.\nCustomize"),
    Cmd(33188, "&Auto-Save Timer Interval...", "", "Set how often changed drawings are saved aside.\nAuto-Save"),
    Sep(),
    Cmd(32853, "Sa&ve Preferences", "", "Save the present settings as the preferences.\nSave Prefs"),
    Cmd(32852, "Restore &Default Prefs", "", "Discard the saved preferences.\nDefault Prefs"),

    Menu("&Actions"),
    Popup("Simulation Set&up", R::Setups),
    Cmd(32880, "&Edit...\tCtrl+E", "Ctrl+E", "Display the Simulation Setup dialog\nSimulation Setup"),
    Sep(),
    Cmd(33111, "Standard Setup...", "", "Display the standard analyses.\nStandard Setup"),
    Cmd(33112, "Monte Setup...", "", "Display the Monte Carlo set-up.\nMonte Setup"),
    Cmd(33113, "Optimizer Setup...", "", "Display the optimizer set-up.\nOptimizer Setup"),
    Cmd(33114, "Sweep Setup...", "", "Display the sweep set-up.\nSweep Setup"),
    Cmd(33115, "Parameters Setup...", "", "Display the parameters set-up.\nParameters Setup"),
    Cmd(33116, "Tolerance Setup...", "", "Display the tolerance set-up.\nTolerance Setup"),
    End(),
    Cmd(32889, "&Simulate\tCtrl+G", "Ctrl+G",
        "Simulate the current configuration of the active drawing.\nRun Simulation"),
    Cmd(32888, "&Marriks/Simulation Control...", "", "Display the simulation control dialog.\nMarriks/Sim Ctrl"),
    Cmd(32886, "Net&List Edit...", "", "Edit net list statements.\nNet List"),
    Cmd(32887, "Text E&dit", "", "Edit text using the Lexmo application.\nEdit Text"),
    Cmd(33099, "&Trova", "", "View simulation results using the Trova application.\nTrova"),
    Sep(),
    Cmd(32962, "Refres&h OP Values", "", "Update and redraw all operating point values.\nRefresh OP Values"),
    Popup("&Probe"),
    Cmd(33123, "Normal Cursor\tESC", "", "Leave the probe for the normal cursor.\nNormal Cursor"),
    Cmd(33124, "AC Voltage/Current", "", "Probe AC Voltage/Current\nProbe AC V/C"),
    Cmd(33125, "DC Voltage/Current", "", "Probe DC Voltage/Current\nProbe DC V/C"),
    Cmd(33126, "DC Power", "", "Probe DC Power\nProbe DC Power"),
    Cmd(33127, "Tran Voltage/Current", "", "Probe Tran Voltage/Current\nProbe Tran V/C"),
    Cmd(33128, "Tran Power", "", "Probe Tran Power\nProbe Tran Power"),
    Cmd(33129, "Operating Point", "", "Probe the Operating Point\nProbe OP"),
    End(),
    Sep(),
    Cmd(33186, "Stream DSP Testpoint Values", "", "Stream and display all DSP Testpoint values.\nDSP Testpoint Values"),
    Cmd(33187, "DSP Test Point Label Prefs", "", "Edit DSP Test Point Label Prefs.\nDSP Label Prefs"),

    Menu("&Drawing"),
    Popup("T&ools"),
    Cmd(32893, "&Normal", "", "Select, move and resize items.\nNormal"),
    Cmd(32780, "&Text", "", "Place and type text labels.\nText"),
    Cmd(32792, "&W    Wire", "", "Draw wires.\nWire"),
    Cmd(32793, "&2W  Bus", "", "Draw buses.\nBus"),
    Cmd(32891, "&Probe", "", "Probe the simulation results.\nProbe"),
    Cmd(32892, "&Alter", "", "Alter part values.\nAlter"),
    Cmd(32969, "&Zoom Cursor", "", "Zoom to a box drawn with the mouse.\nZoom Cursor"),
    Sep(),
    Cmd(33134, "&Line", "", "Draw lines.\nLine"),
    Cmd(33135, "P&olyline", "", "Draw polylines.\nPolyline"),
    Cmd(33136, "&Polygon", "", "Draw polygons.\nPolygon"),
    Cmd(33137, "&Bezier Curve", "", "Draw Bezier curves.\nBezier Curve"),
    Cmd(33138, "&Ellipse", "", "Draw ellipses.\nEllipse"),
    Cmd(33139, "&Rectangle", "", "Draw rectangles.\nRectangle"),
    Cmd(33140, "Rou&nded Rectangle", "", "Draw rectangles with round corners.\nRounded Rectangle"),
    End(),
    Popup("&Artwork"),
    Doc(33143, "&Arrow Heads...", "Select line arrow head type.\nArrow Head"),
    Doc(33142, "&Line Width...", "Change the line width for drawing.\nLine Width"),
    Doc(33144, "Fill &Type...", "Select the fill type for solid objects.\nFill Type"),
    End(),
    Doc(33184, "&Connection Dot Size...", "Modify the connection-dot size for printing.\nDot Size"),
    Doc(33121, "Minimum Printing &Line Width...", "Set the minimum print line width."),
    Cmd(32779, "Re &Net All", "", "Revarify the node connections of all parts on the drawing.\nRenet All"),
    Sep(),
    Doc(33026, "&Drawing Properties...", "Show the file facts of the drawing.\nDrawing Properties"),

    Menu("&Subdrawings"),
    Popup("&Instance Names", R::InstanceNames),
    End(),
    Doc(33075, "&Make Subdrawing...", "Make the current configuration a subdrawing.\nMake Subdrawing"),
    Cmd(33079, "&Place Subdrawing...", "", "Place a subdrawing in this drawing.\nPlace Subdrawing"),
    Cmd(33082, "Push &Into Subdrawing", "", "Push Into the Selected Subdrawing.\nPush Subdrwg"),
    Doc(33083, "&Return to Parent Drawing", "Return to the drawing this one was opened from.\nReturn to Parent"),
    Sep(),
    Doc(33084, "Drawing &Tree...", "Show the project's drawing tree.\nDrawing Tree"),
    Doc(33086, "&Export...", "Export the project.\nExport"),
    Cmd(33182, "Expor&t DSP...", "", "Export DSP Files."),

    Menu("&Window"),
    Cmd(57650, "&Cascade", "", "Arrange the windows overlapped.\nCascade"),
    Cmd(57651, "Tile &Horizontal", "", "Arrange the windows one above the other.\nTile Horizontal"),
    Cmd(33161, "Parts Bin Window", "", "Hide or Show the Parts Bin Window.\nParts Bin Window"),
    Cmd(57652, "Tile &Vertical", "", "Arrange the windows side by side.\nTile Vertical"),
    Cmd(32951, "&Go To Schematic", "", "Bring the editor's main window to the front.\nGo To Schematic"),

    Menu("&Help"),
    Cmd(57666, "&Help Index\tF1", "F1", "Show the editor's help.\nHelp"),
    Sep(),
    Cmd(57664, drav5::kAboutMenuText, "", "Show the program's version and components.\nAbout"),
};

// Placing by letter: the letter and the variant (-1: the digit typed before).
constexpr LetterPlacement kLetters[] = {
    {32802, "V", -1}, {32803, "I", -1}, {32804, "R", -1}, {32805, "L", -1}, {32806, "K", -1}, {32807, "C", -1},
    {32808, "T", -1}, {32809, "U", -1}, {32810, "O", 4},  {32811, "S", -1}, {32812, "W", 4},  {32813, "D", -1},
    {32814, "Q", 0},  {32815, "Q", 2},  {32816, "J", 0},  {32817, "J", 2},  {32818, "M", -1}, {32819, "M", 2},
    {32820, "Z", 4},  {32821, "Z", 5},  {32822, "B", 0},  {32823, "B", 2},  {32824, "E", -1}, {32825, "F", 0},
    {32826, "H", -1}, {32827, "G", -1},
};

// Equals the width of the set-up, page and instance-name id ranges, such as 40200 to 40299. A
// larger cap would let the ids of one popup run into the range of the next: a set-up at index 200
// would get 40400, the first page command.
constexpr std::size_t kMostRunTimeEntries = 100;

// The rows of one top-level menu (after its Menu row); empty when none.
std::span<const MenuRow> RowsOfMenu(std::string_view caption)
{
    const std::span<const MenuRow> all(kRows);
    // The kind is tested as well as the text, so a command or popup with the same wording cannot
    // be taken for a top-level menu.
    const auto begin = std::find_if(all.begin(), all.end(),
                                    [&](const MenuRow& row) { return row.kind == K::Menu && caption == row.text; });
    if (begin == all.end())
        return {};
    // The search starts after the menu's own row, which would otherwise match at once. The last
    // menu has no Menu row after it, so its rows run to the end of the table.
    const auto end = std::find_if(begin + 1, all.end(), [](const MenuRow& row) { return row.kind == K::Menu; });
    return {begin + 1, end};
}

// The popups that sit directly in a menu's rows, in order.
std::vector<const MenuRow*> DirectPopups(std::span<const MenuRow> rows)
{
    std::vector<const MenuRow*> popups;
    // Counts the popups open at the current row; only a popup met at depth 0 sits directly in the
    // menu. In "&Edit" the depth goes 0, 1 at "Select &All", back to 0 at its End(), then 1 again
    // at "Re-Assi&gn RefDes", so both are collected.
    int depth = 0;
    for (const MenuRow& row : rows) {
        // The increment runs for every Popup row, even a nested one that is not collected, because
        // its EndPopup row will be counted down as well. It must stay behind the kind test, or
        // other rows would raise the depth. The stored pointers lead into the constant table and
        // stay valid.
        if (row.kind == K::Popup && depth++ == 0)
            popups.push_back(&row);
        else if (row.kind == K::EndPopup)
            --depth;
    }
    return popups;
}

// One entry per name, at most kMostRunTimeEntries, with commands numbered
// from firstCommand; the name equal to *checked (when given) is checked.
void AppendNamedEntries(std::vector<RunTimeEntry>& entries, const std::vector<std::string>& names, int firstCommand,
                        const std::string* checked)
{
    // Names past the cap get no entry and no id, and the caller is not told.
    const std::size_t count = std::min(names.size(), kMostRunTimeEntries);
    // The id follows the index and not the name, so equal names get separate commands, and each of
    // them is checked when it matches *checked.
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back({names[i], firstCommand + static_cast<int>(i), checked && names[i] == *checked, {}});
}

} // namespace

// The span views a constant with static lifetime, so callers may keep it, or pointers to its rows,
// for as long as the program runs.
std::span<const MenuRow> EditorMenuRows()
{
    return kRows;
}

// Gives the first command row with the id. The kind test matters for id 0, which menus, separators
// and popups carry: without it, 0 would find the "&File" row instead of null. Run-time ids from
// 40000 up are not in the table and also give null.
const MenuRow* FindMenuCommand(int id)
{
    const auto it = std::find_if(std::begin(kRows), std::end(kRows),
                                 [id](const MenuRow& row) { return row.kind == K::Command && row.id == id; });
    return it == std::end(kRows) ? nullptr : &*it;
}

// The tab has two uses, and the shortcut tells them apart. "&New\tCtrl+N" has a shortcut and
// becomes "&New"; "&R\tResistor" has none, so its tab separates letter and part name and the text
// stays whole. "Normal Cursor\tESC" also stays whole, as ESC is not in its shortcut field.
std::string MenuItemText(const MenuRow& row)
{
    const std::string_view text = row.text;
    if (*row.shortcut == '\0')
        return std::string(text);
    return std::string(text.substr(0, text.find('\t')));
}

// Without a line break find gives npos and substr returns the whole prompt, as for "Export DSP
// Files.", which has no tool tip part. An empty prompt gives an empty string.
std::string StatusPrompt(std::string_view prompt)
{
    return std::string(prompt.substr(0, prompt.find('\n')));
}

// "&Options" gives Configurations and Pages; its third popup, "S&how", has only fixed rows and is
// left out. "&File" gives an empty list although it has run-time separators, and so does an
// unknown caption.
std::vector<RunTimeMenu> RunTimePopupsOf(std::string_view caption)
{
    std::vector<RunTimeMenu> kinds;
    for (const MenuRow* popup : DirectPopups(RowsOfMenu(caption)))
        if (popup->runTime != R::None)
            kinds.push_back(popup->runTime);
    return kinds;
}

// The index counts popups only, not commands or separators, so it is not a position among all
// items of the menu. For "&Options" and Pages it is 1, after Configurations. Popups without a
// run-time kind count too: PreferredParts is 1 in "&Parts" because "&SPICE Letters" comes first.
int PopupIndexOf(std::string_view caption, RunTimeMenu menu)
{
    const std::vector<const MenuRow*> popups = DirectPopups(RowsOfMenu(caption));
    const auto it = std::find_if(popups.begin(), popups.end(), [menu](const MenuRow* p) { return p->runTime == menu; });
    return it == popups.end() ? -1 : static_cast<int>(it - popups.begin());
}

// Sorts by insertion while keeping each id tied to the place in pageNumbers. Pages {1, 2, 10} get
// 40400, 40401 and 40402, but are listed as "Page 1", "Page 10", "Page 2", so the ids run 40400,
// 40402, 40401. An entry's position in the result must therefore not be used to find its page.
std::vector<RunTimeEntry> PagesMenuEntries(const std::vector<std::int32_t>& pageNumbers, std::int32_t current)
{
    std::vector<RunTimeEntry> entries;
    const std::size_t count = std::min(pageNumbers.size(), kMostRunTimeEntries);
    for (std::size_t i = 0; i < count; ++i) {
        RunTimeEntry entry{"Page " + std::to_string(pageNumbers[i]),
                           kFirstPageCommand + static_cast<int>(i),
                           pageNumbers[i] == current,
                           {}};
        // Before the first entry whose text is greater byte by byte.
        const auto at =
            std::find_if(entries.begin(), entries.end(), [&](const RunTimeEntry& e) { return e.text > entry.text; });
        // Inserting before the first strictly greater text puts an equal one after those already
        // there, so repeated page numbers stay in list order. The search has to finish before the
        // move, since it compares with entry.text.
        entries.insert(at, std::move(entry));
    }
    return entries;
}

// Undoes the numbering of PagesMenuEntries and needs the same list, unsorted: with {1, 2, 10},
// 40402 has index 2 and gives page 10. If pages were added or removed since the menu was built,
// the id may give another page or 0. A page numbered 0 could not be told from no match.
std::int32_t PageOfMenuCommand(const std::vector<std::int32_t>& pageNumbers, int id)
{
    const int index = id - kFirstPageCommand;
    if (index < 0 || id > kLastPageCommand || static_cast<std::size_t>(index) >= pageNumbers.size())
        return 0;
    return pageNumbers[static_cast<std::size_t>(index)];
}

// Names {"A", "B"} with current "B" give a separator, "A" as 40200 and a checked "B" as 40201. A
// current name that is not in the list leaves all entries unchecked.
std::vector<RunTimeEntry> SetupMenuEntries(const std::vector<std::string>& names, const std::string& current)
{
    std::vector<RunTimeEntry> entries;
    if (names.empty())
        return entries;
    // A default entry has id 0 and no popup, which makes it a separator. It shifts the entries by
    // one, so the name at index i is at i + 1 in the result.
    entries.push_back({});
    AppendNamedEntries(entries, names, kFirstSetupCommand, &current);
    return entries;
}

std::vector<RunTimeEntry> InstanceNameEntries(const std::vector<std::string>& names)
{
    if (names.empty())
        return {{"<none>", kFirstInstanceNameCommand, false, {}}};
    std::vector<RunTimeEntry> entries;
    AppendNamedEntries(entries, names, kFirstInstanceNameCommand, nullptr);
    return entries;
}

// Covers the commands of the "&SPICE Letters" popup; 32815, shown as "2Q", gives letter "Q" with
// variant 2. Test points, ground, continuation and the parts browser have no row in kLetters and
// give null, so callers must test the result. A new letter command needs a row in both tables.
const LetterPlacement* FindLetterPlacement(int id)
{
    const auto it =
        std::find_if(std::begin(kLetters), std::end(kLetters), [id](const LetterPlacement& p) { return p.id == id; });
    return it == std::end(kLetters) ? nullptr : &*it;
}

// The first four ids are consecutive, while "&6Y" has one far from them and is tested by itself.
// These are the rows of the "&Test Points" popup, repeated here by number, so a test point added
// to the table has to be added here too.
bool IsTestPointCommand(int id)
{
    return (id >= 32828 && id <= 32831) || id == 33122;
}

std::string HelpAnchor(std::int32_t contextId)
{
    // Command contexts fill the range from 0x10000 up to, but not including, 0x20000. Context
    // 98315 is 65536 + 32779 and gives "hid-32779", the anchor of "Re &Net All"; context 500 lies
    // below the range and gives "hid-500". Values from 0x20000 up are also used unchanged.
    const bool command = contextId >= kCommandHelpContextBase && contextId < 2 * kCommandHelpContextBase;
    return "hid-" + std::to_string(command ? contextId - kCommandHelpContextBase : contextId);
}

} // namespace schematic
