// A simulation script template while one netlist is written: a ".scp" file
// of the viewer's command language with directives ("#vector", "#nosave",
// ...) that tell the netlister what to leave out, and placeholders
// ("#simulation", "#mprint", ...) where the generated texts go. The
// netlister loads it, reads its flags, lets the measurement script and the
// test points fill its texts and save list, and puts the built text inside
// the control block.
#pragma once

#include "browser/parts/part.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

class SpiceDoc;

class CSpiceTemplate : public ProbeSaveList {
public:
    // A save line is closed once it grows past this many characters.
    static constexpr std::size_t kSaveLineWidth = 60;
    // Files included into files: deeper nesting ends with a message.
    static constexpr int kMaxIncludeDepth = 16;
    // Includes that fan out (ten files that each include ten more, ...)
    // multiply: the expansion stops with a message once it has met this
    // many include lines or the script has grown past this many bytes.
    static constexpr std::size_t kMaxInclusions = 1000;
    static constexpr std::size_t kMaxExpandedBytes = std::size_t{16} << 20;

    CSpiceTemplate() = default;
    CSpiceTemplate(SpiceDoc* doc, std::string templateName, std::string folder);

    // Reads the file and takes out its directives; false (with a message)
    // when the file cannot be read, and then nothing else changes.
    bool Load();
    // The template file (folder + name + ".scp") into the text.
    bool ReadScript();
    std::string GetSweepLine();
    void AddSaveVector(const std::string& vector) override;
    // The print statements of the measurements; the short print text takes
    // their "echo", "print" and "+" lines, lower-cased.
    void SetPrintText(const std::string& print);
    // The finished script: save lines in front, the placeholders filled,
    // the includes expanded.
    std::string Build();

    bool HasDirective(const std::string& word) const;
    // Removes every occurrence; true when there was one.
    bool RemoveDirective(const std::string& word);
    // Every occurrence becomes the replacement (a single blank for none).
    void ReplaceToken(const std::string& word, const std::string& replacement);
    void ExpandIncludes();
    void AppendSaveLines();
    void MakeMonteLines();
    void MakeSweepLine();

    SpiceDoc* document = nullptr;
    std::string text;
    std::string name;
    std::string scriptFolder; // ends with a path separator
    bool sweep = false;       // "#setsweep" (left in the text)
    bool optimize = false;    // "#optimize"
    bool tolerance = false;   // "#tolerance"
    bool nosave = false;      // "#nosave"
    bool vector = false;      // "#vector": generated save lines
    bool noprint = false;     // "#noprint": no analysis print statements
    std::string simulationText;
    std::string monteText;
    std::string sweepLine;
    std::string printText;
    std::string shortPrintText;
    std::vector<std::string> saveList;

private:
    struct Expansion;
    // Appends source to out with its includes expanded; false once a limit
    // has stopped the expansion (the rest is left out).
    bool ExpandInto(std::string_view source, std::string& out, Expansion& expansion) const;
    // The contents put in place of one "#include" line naming fileName.
    bool IncludeInto(const std::string& fileName, std::string& out, Expansion& expansion) const;
};

} // namespace browser
