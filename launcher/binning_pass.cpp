/*
 * Rewrites a netlist so that a MOSFET of a binned model names the bin that fits its length and
 * width. RunBinningPass drives the steps in a fixed order: join the statements, collect the
 * distinct sizes and the binned models, let the library write the evaluated files, write the
 * selection file, read it back and put the chosen names into the MOSFET statements. The size list
 * carries the result between steps: appendChosenBins fills in `chosen`, and useChosenBins reads it
 * later. The helpers tell the user about a failure themselves and hand the driver no more than
 * false or nullopt.
 */
#include "launcher/binning_pass.h"

#include "launcher/expr_evaluator.h"
#include "launcher/param_reader.h"
#include "launcher/prep_progress.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

namespace launcher {

namespace {

using InitBinningEntry = int (*)(const char*, double, double, const char*, const char*);

// One binned model statement. `evaluated` is the bin file's name with the extension .evl;
// `sameAsPrevious` spares a second library call when the binned model just before it names the
// same files and library.
struct BinnedModel {
    std::string name, binFile, paramFile, library;
    bool pChannel = false;
    std::string evaluated;
    bool sameAsPrevious = false;
};

// A distinct combination of model, length and width. `chosen` starts as the model's own name, so a
// size that gets no bin keeps that name.
struct MosfetSize {
    std::string model;
    double l = 0, w = 0;
    std::string chosen;
};

// Callers convert UTF-8 paths and loader messages to code page 1252 before passing them in.
void warnBox(const std::string& text, const char* caption)
{
    platform::messages().show(text, caption, platform::mb::IconWarning | platform::mb::SystemModal);
}

// Statements of a netlist: lines with their '+' continuations joined.
std::vector<std::string> readStatements(std::FILE* f)
{
    std::vector<std::string> out;
    bool first = true;
    while (auto line = ReadNetlistLine(f, first)) {
        first = false;
        // The plus sign gives way to a blank so that the tokens on both sides stay apart: "M1 1 2
        // 3 4 NCH" and "+L=2" become "M1 1 2 3 4 NCH L=2". A '+' line with no statement before it
        // is kept as a statement of its own.
        if (!line->empty() && (*line)[0] == '+' && !out.empty()) {
            out.back() += ' ';
            out.back() += line->substr(1);
        } else {
            out.push_back(*line);
        }
    }
    return out;
}

// The statement's tokens, the first `most` of them.
std::vector<std::string> tokens(const std::string& s, std::size_t most = static_cast<std::size_t>(-1))
{
    std::vector<std::string> t;
    std::size_t pos = 0;
    while (t.size() < most) {
        std::string tok;
        NextToken(s, pos, tok, false);
        // NextToken moves `pos` along; an empty token means that the statement is used up.
        if (tok.empty())
            break;
        t.push_back(tok);
    }
    return t;
}

// The equals sign yields no token, so in ".model NCH NMOS LEVEL=8B" the words LEVEL and 8B stand
// at positions 3 and 4. The keyword must come directly after the type to be recognized.
bool isBinnedModelStatement(const std::vector<std::string>& t)
{
    return t.size() >= 5 && platform::equalsNoCase(t[0], ".model") && platform::equalsNoCase(t[3], "level") &&
           platform::equalsNoCase(t[4], "8b");
}

bool isMosfet(const std::string& s)
{
    return !s.empty() && (s[0] == 'm' || s[0] == 'M');
}

// Unreadable text counts as 0, which collectSizes then rejects as a length or width.
double number(const std::string& s)
{
    std::size_t pos = 0;
    bool failed = true;
    double v = ParseExprNumber(s, pos, failed);
    return failed ? 0.0 : v;
}

bool exists(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

// L and W of a MOSFET statement; false when the statement is too short.
bool mosfetSize(const std::vector<std::string>& t, std::string& model, double& l, double& w)
{
    // The device name, four nodes and the model make six tokens. What follows is taken as name and
    // value pairs, and a later L or W replaces an earlier one.
    if (t.size() < 6)
        return false;
    model = t[5];
    l = w = 0;
    for (std::size_t i = 6; i + 1 < t.size(); i += 2) {
        if (platform::equalsNoCase(t[i], "l"))
            l = number(t[i + 1]);
        else if (platform::equalsNoCase(t[i], "w"))
            w = number(t[i + 1]);
    }
    return true;
}

// One bin of an evaluated file. Limits that could not be read stay at 0, and since collectSizes
// admits positive sizes only, such a bin is never chosen.
struct Bin {
    std::string name;
    bool pChannel = false;
    double lmin = 0, lmax = 0, wmin = 0, wmax = 0;
    std::vector<std::string> lines; // .model line, limit lines, the rest
};

// Splits an evaluated file into its bins. Position decides the meaning: the line after ".model"
// holds the length limits and the next one the width limits.
std::vector<Bin> readBins(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWithNoCase(".model", lines[i]))
            continue;
        Bin b;
        auto head = tokens(lines[i]);
        if (head.size() < 3)
            continue;
        b.name = head[1];
        b.pChannel = platform::equalsNoCase(head[2], "pmos");
        // Takes the values by place, without checking their names: "+ lmin = 1 lmax = 5" gives the
        // tokens lmin, 1, lmax, 5, so `lo` is 1 and `hi` is 5. A missing or short line leaves both
        // unchanged.
        auto limits = [&](std::size_t k, double& lo, double& hi) {
            if (k >= lines.size())
                return;
            auto t = tokens(lines[k].substr(lines[k].find('+') == std::string::npos ? 0 : lines[k].find('+') + 1));
            if (t.size() >= 4) {
                lo = number(t[1]);
                hi = number(t[3]);
            }
        };
        limits(i + 1, b.lmin, b.lmax);
        limits(i + 2, b.wmin, b.wmax);
        std::size_t k = i;
        b.lines.push_back(lines[k++]);
        // A bin runs up to the next ".model" line. The outer loop passes over these lines again,
        // but none of them starts a bin.
        for (; k < lines.size() && !StartsWithNoCase(".model", lines[k]); ++k)
            b.lines.push_back(lines[k]);
        bins.push_back(std::move(b));
    }
    return bins;
}

std::string joinLines(const std::vector<std::string>& statements)
{
    std::string s;
    for (const auto& st : statements)
        s += st + "\n";
    return s;
}

// A relative path without ".." components.
bool insideProject(const std::string& stored)
{
    if (stored.empty() || stored[0] == '\\' || stored[0] == '/' || (stored.size() > 1 && stored[1] == ':'))
        return false;
    std::size_t start = 0;
    // Backslash and slash both separate components, whatever the platform. Whole components are
    // compared, so "a/../b" is refused while "a/..b" passes.
    while (start <= stored.size()) {
        std::size_t end = stored.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = stored.size();
        if (stored.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// Every accepted spelling leads to the same file, libbinning.so. The configured library folder
// takes precedence over the install root's lib folder; with neither set, the result is empty.
std::string BinningLibraryPath(const PrepRun& run, const std::string& name)
{
    if (name.find_first_of("/\\:") != std::string::npos)
        return {};
    static const char* const kAllowed[] = {"binning.dll", "binning", "binning.so", "libbinning.so"};
    bool allowed = false;
    for (const char* a : kAllowed)
        if (platform::equalsNoCase(name, a))
            allowed = true;
    if (!allowed)
        return {};
    const PrepFolders& f = run.folders;
    std::string folder = !f.libraries.empty()    ? f.libraries
                         : f.installRoot.empty() ? std::string()
                                                 : f.installRoot + "/lib";
    if (folder.empty())
        return {};
    return folder + "/libbinning.so";
}

namespace {

// The MOSFET sizes of the netlist, each model and size once; nullopt after
// the message when a MOSFET has no length or width.
std::optional<std::vector<MosfetSize>> collectSizes(const std::vector<std::string>& statements)
{
    std::vector<MosfetSize> sizes;
    for (const auto& s : statements) {
        if (!isMosfet(s))
            continue;
        auto t = tokens(s);
        MosfetSize m;
        // Applies to all MOSFETs, binned or not. The negated comparisons also catch NaN, which a
        // plain "<= 0" test would let through.
        if (!mosfetSize(t, m.model, m.l, m.w) || !(m.l > 0) || !(m.w > 0)) {
            warnBox("No length or width specified for ,  " + (t.empty() ? std::string() : t[0]), "Simtrel Init Error");
            return std::nullopt;
        }
        bool duplicate = false;
        // Doubles near 1e-6 lie about 2e-22 apart, so for usual sizes a margin of 1e-30 amounts to
        // equality. useChosenBins must compare in the same way, or a statement would not find its
        // entry.
        for (const auto& o : sizes)
            if (platform::equalsNoCase(o.model, m.model) && std::fabs(o.l - m.l) < 1e-30 &&
                std::fabs(o.w - m.w) < 1e-30)
                duplicate = true;
        if (!duplicate) {
            m.chosen = m.model;
            sizes.push_back(m);
        }
    }
    return sizes;
}

// The binned model statements; nullopt after the message when one is short.
std::optional<std::vector<BinnedModel>> collectBinnedModels(const std::vector<std::string>& statements)
{
    std::vector<BinnedModel> models;
    for (const auto& s : statements) {
        auto t = tokens(s);
        if (!isBinnedModelStatement(t))
            continue;
        // Eleven tokens are the five up to "8B" plus three key and value pairs. The keys at 5, 7
        // and 9 are not checked; the values at 6, 8 and 10 are taken by position.
        if (t.size() < 11) {
            platform::messages().show(t[1], "Marrike Error in BSIM3 model syntax for",
                                      platform::mb::IconError | platform::mb::SystemModal);
            return std::nullopt;
        }
        BinnedModel m;
        m.name = t[1];
        m.pChannel = platform::equalsNoCase(t[2], "pmos");
        m.binFile = t[6];
        m.paramFile = t[8];
        m.library = t[10];
        m.evaluated = ReplaceExtension(m.binFile, ".evl");
        if (!models.empty()) {
            // Looks at the immediate predecessor only. Models listed as A, A, B, A by their files
            // lead to three evaluations, not two.
            const BinnedModel& p = models.back();
            m.sameAsPrevious = p.binFile == m.binFile && p.paramFile == m.paramFile && p.library == m.library;
        }
        models.push_back(m);
    }
    return models;
}

// Has the binning library write the evaluated file of one model; false
// after the message when the library cannot be used.
bool evaluateModel(PrepRun& run, const BinnedModel& m)
{
    std::string lib = BinningLibraryPath(run, m.library);
    if (lib.empty()) {
        warnBox("The binning library " + m.library +
                    " cannot be used: a model may name only BINNING, the install tree's lib/libbinning.so.",
                "Simtrel Init Error");
        return false;
    }
    if (!exists(lib)) {
        warnBox("The binning library " + platform::utf8ToCp1252(lib) + " does not exist.", "Simtrel Init Error");
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, rather than during
    // the call below.
    void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL); // kept loaded
    if (!handle) {
        const char* why = ::dlerror();
        warnBox("The binning library " + platform::utf8ToCp1252(lib) +
                    " cannot be loaded: " + platform::utf8ToCp1252(why ? why : "unknown reason"),
                "Simtrel Init Error");
        return false;
    }
    auto entry = reinterpret_cast<InitBinningEntry>(::dlsym(handle, "InitBinning"));
    if (!entry) {
        warnBox("The binning library " + platform::utf8ToCp1252(lib) + " has no InitBinning entry.",
                "Simtrel Init Error");
        return true;
    }
    // A stale evaluation must never stand in for this one.
    std::string evl = PrepNativePath(run, m.evaluated);
    ::unlink(evl.c_str());
    // The library receives its name as the netlist spells it, not the resolved path. Its return
    // value is ignored: if it wrote nothing, the removed file is found missing when
    // appendChosenBins needs it. The temporary strings live until the call returns, so the library
    // must not keep the pointers.
    entry(m.library.c_str(), 0.0, 0.0, PrepNativePath(run, m.binFile).c_str(),
          PrepNativePath(run, m.paramFile).c_str());
    return true;
}

// The evaluated file is written next to the bin file, so a bin file must
// lie in the project folder's tree.
bool evaluateModels(PrepRun& run, const std::vector<BinnedModel>& models)
{
    // All bin files are checked before the first library call, so a bad name in the last model
    // leaves no files evaluated.
    for (const auto& m : models) {
        if (!insideProject(m.binFile)) {
            std::cout << "can't open \n" << m.binFile << "\n for input\n";
            return false;
        }
    }
    for (const auto& m : models)
        if (!m.sameAsPrevious && !evaluateModel(run, m))
            return false;
    return true;
}

// Chooses each size's bin from the evaluated files and appends each chosen
// bin's model once to `prm`; false when an evaluated file cannot be read.
bool appendChosenBins(PrepRun& run, std::string& prm, std::vector<MosfetSize>& sizes,
                      const std::vector<BinnedModel>& models)
{
    std::map<std::string, std::vector<Bin>> binsOf;
    std::vector<std::string> chosenNames;
    for (auto& size : sizes) {
        const BinnedModel* model = nullptr;
        // Without a break, the last of several models with the same name wins.
        for (const auto& m : models)
            if (platform::equalsNoCase(m.name, size.model))
                model = &m;
        if (!model)
            continue;
        // Each evaluated file is read and split once, however many sizes refer to it.
        auto it = binsOf.find(model->evaluated);
        if (it == binsOf.end()) {
            auto text = ReadPrepFile(run, model->evaluated);
            if (!text) {
                std::cout << "can't open \n" << model->evaluated << "\n for input\n";
                return false;
            }
            it = binsOf.emplace(model->evaluated, readBins(*text)).first;
        }
        for (const Bin& b : it->second) {
            // Both limits are inclusive and the first fitting bin wins. With bins of 1 to 5 and 5
            // to 9, a length of 5 goes to whichever stands first in the file.
            if (b.pChannel != model->pChannel || size.l < b.lmin || size.l > b.lmax || size.w < b.wmin ||
                size.w > b.wmax)
                continue;
            size.chosen = b.name;
            // Several sizes may share a bin, but its model must be defined only once.
            if (std::find(chosenNames.begin(), chosenNames.end(), b.name) == chosenNames.end()) {
                chosenNames.push_back(b.name);
                prm += "\n" + b.lines[0] + "\n+ level = 8\n";
                // Entries 1 to 3, the two limit lines and the line after them, are left out; the
                // level line added above takes their place. Lines starting with '$' are dropped
                // too.
                for (std::size_t k = 4; k < b.lines.size(); ++k)
                    if (b.lines[k].empty() || b.lines[k][0] != '$')
                        prm += b.lines[k] + "\n";
            }
            break;
        }
    }
    return true;
}

// The selection file's text: the netlist up to ".end" without the binned
// models, then the chosen bins.
std::optional<std::string> selectionText(PrepRun& run, const std::vector<std::string>& statements,
                                         std::vector<MosfetSize>& sizes, const std::vector<BinnedModel>& models)
{
    std::string prm;
    for (const auto& s : statements) {
        // ".ends" also begins with ".end", so it is excluded here; otherwise the text would stop
        // at the end of the first subcircuit.
        if (StartsWithNoCase(".end", s) && !StartsWithNoCase(".ends", s))
            break;
        if (isBinnedModelStatement(tokens(s)))
            continue;
        prm += s + "\n";
    }
    // Besides extending the text, this call sets `chosen` in `sizes`, which the caller needs
    // afterwards.
    if (!appendChosenBins(run, prm, sizes, models))
        return std::nullopt;
    prm += "\n.END\n";
    return prm;
}

// Gives each MOSFET of a binned model the bin chosen for its size (the
// sixth token names the model).
void useChosenBins(std::vector<std::string>& statements, const std::vector<MosfetSize>& sizes)
{
    for (auto& s : statements) {
        if (!isMosfet(s))
            continue;
        auto t = tokens(s);
        MosfetSize m;
        if (!mosfetSize(t, m.model, m.l, m.w))
            continue;
        for (const auto& size : sizes) {
            if (!platform::equalsNoCase(size.model, m.model) || std::fabs(size.l - m.l) >= 1e-30 ||
                std::fabs(size.w - m.w) >= 1e-30)
                continue;
            std::size_t pos = 0;
            std::string tok;
            // Skips the device name and four nodes, then the separators, so that `pos` stands on
            // the model name. With NCH.3 chosen, "M1 1 2 3 4 NCH L=2 W=3" becomes "M1 1 2 3 4
            // NCH.3 L=2 W=3".
            for (int k = 0; k < 5; ++k)
                NextToken(s, pos, tok, false);
            while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '(' || s[pos] == ')' ||
                                      s[pos] == ',' || s[pos] == '='))
                ++pos;
            s.replace(pos, m.model.size(), size.chosen);
            break;
        }
    }
}

bool writePrepText(PrepRun& run, const std::string& path, const std::string& text)
{
    PrepFile out = OpenPrepFile(run, path, "w");
    // A short write counts as a failure as well, and it gives the same message as a file that
    // cannot be opened.
    if (!out || std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) {
        std::cout << "can't open \n" << path << "\n for output\n";
        return false;
    }
    return true;
}

} // namespace

int RunBinningPass(PrepRun& run, const std::string& netlistPath, std::string* preparedPath)
{
    run.selected = PrepFolder::Project;
    // Set first, so that every early return leaves the caller with the unchanged netlist.
    if (preparedPath)
        *preparedPath = netlistPath;
    std::vector<std::string> statements;
    {
        PrepFile in = OpenPrepFile(run, netlistPath, "r");
        if (!in) {
            std::cout << "can't open \n" << netlistPath << "\n for input\n";
            return 0;
        }
        ReportPrepProgress(run, "reading in " + netlistPath);
        statements = readStatements(in.get());
    }
    // Five tokens are enough for the test. A netlist without binned models ends the pass here,
    // before any file is written.
    if (std::none_of(statements.begin(), statements.end(),
                     [](const std::string& s) { return isBinnedModelStatement(tokens(s, 5)); }))
        return 0;
    std::optional<std::vector<MosfetSize>> sizes = collectSizes(statements);
    // A MOSFET without a size does not stop the run: after the message it goes on with the netlist
    // as it was. Faulty models, by contrast, return 1.
    if (!sizes)
        return 0;
    const std::optional<std::vector<BinnedModel>> models = collectBinnedModels(statements);
    if (!models || !evaluateModels(run, *models))
        return 1;
    const std::optional<std::string> prm = selectionText(run, statements, *sizes, *models);
    if (!prm)
        return 1;
    const std::string prmName = ReplaceExtension(netlistPath, ".prm");
    if (!writePrepText(run, prmName, *prm))
        return 0;

    // The netlist anew, each MOSFET of a binned model with its bin.
    std::vector<std::string> selected;
    {
        PrepFile in = OpenPrepFile(run, prmName, "r");
        if (!in)
            return 1;
        // Reading the selection file back joins the '+' lines of the appended bins, so the result
        // has one statement per line.
        selected = readStatements(in.get());
    }
    useChosenBins(selected, *sizes);
    std::string target = netlistPath;
    // "amp.CIR" gives the selection file "amp.prm" and the target "amp.tmp", whereas "amp.net" is
    // overwritten. Names shorter than four characters count as having no extension.
    std::string ext = netlistPath.size() >= 4 ? platform::asciiLower(netlistPath.substr(netlistPath.size() - 4)) : "";
    if (ext == ".cir")
        target = ReplaceExtension(netlistPath, ".tmp");
    if (!writePrepText(run, target, joinLines(selected)))
        return 1;
    if (preparedPath)
        *preparedPath = target;
    return 0;
}

} // namespace launcher
