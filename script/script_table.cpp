// The command table: the 104 command words of the script language.
#include "script/script.h"
#include "script/script_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace script {

// These declarations let the rows below take the handlers' addresses. A handler gets the arguments
// without the command word, so com_set sees an empty list for a bare set. It returns nothing, so a
// failure does not reach the caller as a result.
void com_rotate(const Words& words);
void com_filter(const Words& words);
void com_pwl(const Words& words);
void com_poly(const Words& words);
void com_printname(const Words& words);
void com_printtext(const Words& words);
void com_printval(const Words& words);
void com_printplot(const Words& words);
void com_sortvec(const Words& words);
void com_append(const Words& words);
void com_palter(const Words& words);
void com_halter(const Words& words);
void com_runs(const Words& words);
void com_simulator_only(const Words& words);
// A prompt function also receives the row, so one function can serve several commands and still
// tell which it was called for: prompt_which stands in the rows of let, copy and set, prompt_pass
// in load and runs, prompt_empty in display and plotlist.
void prompt_which(const Words& words, const ScriptCommand& row);
void prompt_pass(const Words& words, const ScriptCommand& row);
void prompt_empty(const Words& words, const ScriptCommand& row);

namespace {

// The mx of rows without a tight upper bound. It is an ordinary number and not a flag, so
// comparing a word count with mx needs no special case.
constexpr int kMany = 1000;
// Fills a ScriptCommand by position, so the arguments must stay in the order of its members: sim,
// reserved, mn and mx are plain numbers, and two of them swapped would still compile. The members
// that are zero in each row are written once here. A member inserted into the struct has to be
// inserted both here and in the end row, which is spelled out without the macro.
#define ROW(name, handler, sim, reserved, mn, mx, prompt, usage, cat)                                                  \
    {                                                                                                                  \
        name, handler, 0, sim, reserved, {0, 0, 0, 0}, 0, mn, mx, prompt, usage, cat                                   \
    }

// Rows may stand in any order, since the search goes through kRowsByName, but the row of null
// pointers must stay last: it ends a walk over command_table() and is what a failed lookup
// returns. The rows from while to goto have a null handler, so code that runs a command must test
// the pointer before calling through it. Being constexpr lets the name index below be worked out
// during compilation.
constexpr ScriptCommand kCommands[] = {
    ROW("homecursors", com_homecursors, 0, 1, 0, 1, nullptr, "homecursors ['view']", 2),
    ROW("setcursor", com_setcursor, 0, 1, 0, kMany, nullptr, "setcursor  cursor#   value", 2),
    ROW("movecursorright", com_movecursorright, 0, 1, 0, kMany, nullptr, "movecursorright  cursor#   vector   value",
        2),
    ROW("movecursorleft", com_movecursorleft, 0, 1, 0, kMany, nullptr, "movecursorleft  cursor#  vector  value", 2),
    ROW("settrigger", com_settrigger, 0, 1, 0, kMany, nullptr, "settrigger  cursor#  vector  slope  value  change", 2),
    ROW("setnthtrigger", com_setnthtrigger, 0, 1, 0, kMany, nullptr,
        "setnthtrigger  cursor#  vector  slope  value  change  num", 2),
    ROW("settriggera", com_settriggera, 0, 1, 0, kMany, nullptr, "settriggera  cursor#  vector  slope  value  change",
        2),
    ROW("setnthtriggera", com_setnthtriggera, 0, 1, 0, kMany, nullptr,
        "setnthtriggera  cursor#  vector  slope  value  change  num", 2),
    ROW("printcursors", com_printcursors, 0, 1, 0, 0, nullptr, "printcursors", 0),
    ROW("print", com_print, 0, 1, 0, kMany, nullptr, "print vectors", 0),
    ROW("printevent", com_simulator_only, 0, 1, 0, kMany, nullptr, "printevent nodename", 0),
    ROW("printname", com_printname, 0, 1, 0, 1, nullptr, "printname vec", 0),
    ROW("printtext", com_printtext, 0, 1, 0, kMany, nullptr, "printtext this is an example", 0),
    ROW("printval", com_printval, 0, 1, 0, 1, nullptr, "printval vec", 0),
    ROW("printplot", com_printplot, 0, 1, 0, 1, nullptr, "printplot vec", 0),
    ROW("let", com_let, 0, 1, 0, kMany, prompt_which, "let new_vector = vector or expression", 1),
    ROW("setunits", com_setunits, 0, 1, 1, 2, nullptr, "setunits  vector string", 1),
    ROW("printunits", com_printunits, 0, 1, 1, 2, nullptr, "printtunits  vector ", 0),
    ROW("copy", com_plot, 0, 1, 1, 1, prompt_which, "copy plot.vector | vector", 1),
    ROW("append", com_append, 0, 1, 2, 2, nullptr, "append tovec fromvec", 4),
    ROW("copytodoc", com_copytodoc, 0, 1, 1, 3, nullptr, "copytodoc <[plot name.]vec name> [<doc name> [<plot name>]]",
        1),
    ROW("setquery", com_simulator_only, 0, 1, 1, kMany, nullptr, "setquery  programe ID", 0),
    ROW("plotf", com_plotf, 0, 1, 2, 6, nullptr, "plotf <vector name> <format string> <argument1> ...", 1),
    ROW("plot", com_plot, 0, 1, 1, kMany, nullptr,
        "plot [yname =] vecy [[xname =] vecx] [scale ymin ymax] [graph number] [Gtype typename]", 1),
    ROW("plotref", com_plotref, 0, 1, 1, kMany, nullptr,
        "plotref [yname =] vecy [[xname =] vecx] [scale ymin ymax] [graph number] [Gtype typename]", 1),
    ROW("sendscript", com_sendscript, 0, 1, 1, kMany, nullptr, "sendscript begin/end", 1),
    ROW("sortvec", com_sortvec, 0, 1, 0, 1, nullptr, "sortvec vector", 1),
    ROW("palter", com_palter, 0, 0, 0, kMany, nullptr, "!palter vector", 1),
    ROW("halter", com_halter, 0, 0, 0, kMany, nullptr, "!halter vector", 1),
    ROW("destroy", com_destroy, 0, 0, 0, kMany, nullptr, "destroy [plotname]", 1),
    ROW("destroyvec", com_destroyvec, 0, 0, 0, kMany, nullptr, "destroyvec [[plotname.]vecname]", 1),
    ROW("function", com_function, 0, 1, 0, kMany, nullptr, "function function_name(args) expression", 0),
    ROW("set", com_set, 0, 1, 0, kMany, prompt_which, "set [word] [word = value]", 0),
    ROW("alias", com_alias, 0, 0, 0, kMany, nullptr, "alias name vector or expression", 0),
    ROW("display", com_display, 0, 1, 0, kMany, prompt_empty, "display", 0),
    ROW("plotlist", com_plotlist, 0, 1, 0, kMany, prompt_empty, "plotlist", 0),
    ROW("setplot", com_setplot, 0, 1, 0, 1, nullptr, "setplot plotname", 1),
    ROW("nameplot", com_nameplot, 0, 1, 0, 2, nullptr, "nameplot plotname", 1),
    ROW("newplot", com_newplot, 0, 1, 0, 3, nullptr, "newplot newname refvec [template]", 0),
    ROW("write", com_write, 0, 1, 0, kMany, nullptr, "write file_name vectors [expressions]", 0),
    ROW("load", com_load, 0, 1, 1, kMany, prompt_pass, "!load [filename]", 0),
    ROW("runs", com_runs, 0, 1, 1, 1, prompt_pass, "runs filename", 0),
    ROW("compose", com_compose, 0, 0, 2, kMany, nullptr,
        "compose <var name> {<parm>=<val>} | {values <val1> <val2> ...}", 0),
    ROW("unlet", com_unlet, 0, 0, 1, kMany, nullptr, "unlet vector_name", 0),
    ROW("probe/csdf", com_probe_csdf, 0, 1, 0, 0, nullptr, "probe/csdf", 0),
    ROW("functionundef", com_functionundef, 0, 0, 0, kMany, nullptr, "functionundef [func_name]", 0),
    ROW("save", com_save, 1, 0, 0, kMany, nullptr, "save [all] [allcur] allpow] [vector]", 0),
    ROW("unset", com_unset, 0, 0, 0, kMany, nullptr, "unset [word]", 0),
    ROW("unalias", com_unalias, 0, 0, 1, kMany, nullptr, "unalias [name]", 0),
    ROW("echo", com_echo, 0, 0, 0, kMany, nullptr, "echo [text]", 0),
    ROW("version", com_simulator_only, 0, 0, 0, kMany, nullptr, "version", 0),
    ROW("diff", com_diff, 0, 0, 0, kMany, nullptr, "diff plotname1 plotname2 [vector]", 0),
    ROW("while", nullptr, 0, 0, 1, kMany, nullptr, "while condition ...commands... end", 0),
    ROW("repeat", nullptr, 0, 0, 0, 1, nullptr, "repeat [n]", 0),
    ROW("dowhile", nullptr, 0, 0, 1, kMany, nullptr, "dowhile condition ...commands... end", 0),
    ROW("foreach", nullptr, 0, 0, 2, kMany, nullptr, "foreach variable value ...commands... end", 0),
    ROW("if", nullptr, 0, 0, 1, kMany, nullptr, "if condition ...commands... else ...commands... end", 0),
    ROW("else", nullptr, 0, 0, 0, 0, nullptr, "else", 0),
    ROW("end", nullptr, 0, 0, 0, 0, nullptr, "end", 0),
    ROW("break", nullptr, 0, 0, 0, 0, nullptr, "break", 0),
    ROW("continue", nullptr, 0, 0, 0, 0, nullptr, "continue:", 0),
    ROW("label", nullptr, 0, 0, 1, 1, nullptr, "label word", 0),
    ROW("goto", nullptr, 0, 0, 1, 1, nullptr, "goto word", 0),
    ROW("filter", com_filter, 0, 0, 1, 2, nullptr, "filter vector numpoints", 0),
    ROW("rotate", com_rotate, 0, 0, 1, 2, nullptr, "rotate vector numpoints", 1),
    ROW("poly", com_poly, 0, 0, 1, 2, nullptr, "poly vector order", 0),
    ROW("pwl", com_pwl, 0, 0, 1, 2, nullptr, "pwl vector resolution", 0),
    ROW("fftinit", com_fftinit, 0, 0, 1, 1, nullptr, "fftinit radix ", 0),
    ROW("timetofreq", com_timetofreq, 0, 0, 1, 1, nullptr, "timetofreq vector", 0),
    ROW("freqtotime", com_freqtotime, 0, 0, 1, 1, nullptr, "freqtotime vector", 0),
    ROW("timetowave", com_timetowave, 0, 0, 1, 1, nullptr, "timetowave vector", 0),
    ROW("wavetotime", com_wavetotime, 0, 0, 1, 1, nullptr, "wavetotime vector", 0),
    ROW("wavefilter", com_wavefilter, 0, 0, 1, 2, nullptr, "wavefilter vector limit", 0),
    ROW("linearize", com_linearize_points, 1, 0, 0, kMany, nullptr, "linearize points [vector]", 1),
    ROW("setsource", com_setsource, 0, 1, 1, 1, nullptr, "setsource, pathname", 0),
    ROW("setxlimits", com_setxlimits, 0, 0, 2, 2, nullptr, "setxlimits min max", 1),
    ROW("setylimits", com_setylimits, 0, 0, 2, 2, nullptr, "setylimits min max", 1),
    ROW("autoscale", com_autoscale, 0, 0, 1, 2, nullptr, "autoscale link|unlink|tile [xy]", 1),
    ROW("setautoscale", com_setautoscale, 0, 0, 1, 1, nullptr, "setautoscale new | all | tile", 0),
    ROW("rename", com_rename, 0, 0, 2, 2, nullptr, "rename oldVecName newVecName", 1),
    ROW("renamefrommap", com_renamefrommap, 0, 0, 2, 2, nullptr, "renamefrommap oldVecName addressOfMapSumbol", 1),
    ROW("loadaccumulator", com_loadaccumulator, 0, 0, 1, 2, nullptr, "loadaccumullator vecName [label]", 0),
    ROW("linkmaster", com_linkmaster, 0, 0, 0, 0, nullptr, "linkmaster", 0),
    ROW("makelabel", com_makelabel, 0, 1, 1, 2, nullptr, "makelabel function [textString]", 1),
    ROW("movelabel", com_movelabel, 0, 0, 2, 2, nullptr, "movelabel xPos yPos", 1),
    ROW("setlabel", com_setlabel, 0, 0, 2, 2, nullptr, "setlabel property value", 1),
    ROW("setlabeltype", com_setlabeltype, 0, 0, 1, 1, nullptr, "setlabeltype type", 0),
    ROW("setmargins", com_setmargins, 0, 0, 1, 4, nullptr, "setmargins top [bottom [left [right]]]", 1),
    ROW("setdoc", com_setdoc, 0, 0, 1, 1, nullptr, "setdoc <doc title>", 1),
    ROW("setvec", com_setvec, 0, 0, 1, 1, nullptr, "setvec vecName", 1),
    ROW("setscaletype", com_setscaletype, 0, 0, 2, 2, nullptr, "setscaletype <x type> <y type>", 1),
    ROW("settracestyle", com_settracestyle, 0, 0, 1, 3, nullptr, "settracestyle <style> [<width> [<options>]]", 1),
    ROW("settracecolor", com_settracecolor, 0, 0, 1, 4, nullptr, "settracecolor <color> [<red> <green> <blue>]", 1),
    ROW("askvalues", com_askvalues, 0, 0, 2, kMany, nullptr, "askvalues <name> <prompt> [<name> <prompt> ] ...", 0),
    ROW("makesmithplot", com_makesmithplot, 0, 0, 0, 0, nullptr, "makesmithplot", 1),
    ROW("removesmithplot", com_removesmithplot, 0, 0, 0, 0, nullptr, "removesmithplot", 1),
    ROW("update", com_update, 0, 0, 0, 0, nullptr, "update", 1),
    ROW("assertvalid", com_assertvalid, 0, 0, 1, kMany, nullptr, "assertvalid <vecName> [<vecName> ...]", 0),
    ROW("writedspmem", com_writedspmem, 1, 0, 2, 2, nullptr, "writedspmem <name> <value>", 0),
    ROW("msgbox", com_msgbox, 1, 0, 1, kMany, nullptr, "msgbox <text>", 0),
    ROW("beep", com_beep, 1, 0, 0, 1, nullptr, "beep [ stop | quest | excl | star | ok ]", 0),
    ROW("stopstream", com_stopstream, 0, 0, 0, 0, nullptr, "stopstream", 0),
    ROW("useminmem", com_useminmem, 0, 0, 0, 0, nullptr, "useminmem", 0),
    ROW("printf", com_printf, 0, 0, 1, kMany, nullptr, "printf format [ arg1 ][ arg2 ][ arg3 ]...", 0),
    {nullptr, nullptr, 0, 0, 0, {0, 0, 0, 0}, 0, 0, 0, nullptr, nullptr, 0},
};

#undef ROW

} // namespace

// Hands out the table in its written order and without a length: a caller walks on until it meets
// a row whose name is null. The rows are static constants, so the pointer stays valid for the
// whole run and nothing is to be freed.
const ScriptCommand* command_table()
{
    return kCommands;
}

namespace {

// Counts the named rows only. The end row has to stay out of the index because a string_view
// cannot be made from its null name. As rows are numbered from zero, this count is also the end
// row's own number.
constexpr std::size_t kCommandRows = std::size(kCommands) - 1;

// The rows in the order of their names, a name's first row first: every
// command line looks its word up here by halving instead of row by row.
constexpr std::array<std::uint8_t, kCommandRows> kRowsByName = [] {
    std::array<std::uint8_t, kCommandRows> order{};
    // Starts from 0, 1, 2 and so on, so that each row number is present exactly once; the sort
    // then moves the numbers while the table stays as it is. Afterwards the index begins 33, 19,
    // the rows of alias and append.
    for (std::size_t i = 0; i < kCommandRows; ++i)
        order[i] = static_cast<std::uint8_t>(i);
    // std::sort does not keep equal elements in order, so ties on the name are settled by row
    // number. That puts the first row of a repeated name foremost, where std::lower_bound lands.
    std::sort(order.begin(), order.end(), [](std::uint8_t a, std::uint8_t b) {
        // The views compare the text, where the bare name pointers would compare addresses. A name
        // that is the start of another sorts before it, as print does before printcursors.
        const std::string_view name_a = kCommands[a].name, name_b = kCommands[b].name;
        return name_a != name_b ? name_a < name_b : a < b;
    });
    return order;
}();
// The cast to std::uint8_t wraps without a message: row 256 would turn into row 0 and a lookup
// would return the wrong command. The limit allows 255 named rows, the highest numbered 254.
static_assert(kCommandRows < 256, "row numbers are kept in bytes");

} // namespace

// Finds a row by its exact, case-sensitive name and never returns null: a word that is no command
// yields the end row, so callers test the name in the result and not the pointer. For "prin" the
// search stops at print, the comparison fails and the end row comes back; an empty word stops at
// alias and ends the same way.
const ScriptCommand* command_lookup(std::string_view word)
{
    // Halving works only while this comparison agrees with the one that sorted the index. The
    // result is the first row whose name is not less than the word, which may well be a different
    // command.
    const auto at = std::lower_bound(kRowsByName.begin(), kRowsByName.end(), word,
                                     [](std::uint8_t row, std::string_view w) { return kCommands[row].name < w; });
    // The end test has to come first: a word that sorts after writedspmem, the last name, gives
    // end(), which must not be read through.
    if (at != kRowsByName.end() && kCommands[*at].name == word)
        return &kCommands[*at];
    return &kCommands[kCommandRows]; // the end row
}

// Zero has two meanings here: the word is no command, or its row says 0. So append gives 4,
// setcursor 2, print 0 and an unknown word also 0; a caller that must tell the last two apart
// needs command_lookup.
int command_category(std::string_view word)
{
    const ScriptCommand* r = command_lookup(word);
    return r->name ? r->category : 0;
}

} // namespace script
