// Vendor-style model libraries, written for the suite's tests in the forms
// makers publish (tests/data/vendor: an op-amp macro-model with VALUE, TABLE,
// FREQ and POLY sources, a power MOSFET subcircuit with parameters, diodes
// and transistors with their makers' notes, a battery with tables over
// continuation lines, varistors of logarithms, powers and exponentials), each
// translated as a library, placed in its test circuit (<name>.deck, which
// includes model.lib) and run through the launcher as a user runs it. Every
// value the circuit prints must be what ngspice's PSpice compatibility mode
// gives for the untranslated library.
#include "texteditor/translator/tests/deck_runs.h"
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A line of a library that the compatibility mode reads otherwise than
// PSpice, and a line of the same meaning that it reads (empty: left out).
struct CompatibleLine {
    const char* begins; // the line is the one that begins so
    const char* replacement;
};

struct VendorModel {
    const char* name;
    std::vector<CompatibleLine> compatibility;
};

const std::vector<VendorModel>& vendorModels()
{
    static const std::vector<VendorModel> kModels = {
        // The compatibility mode reads no FREQ table (here its gain at zero
        // frequency, all a DC sweep sees), reads LIMIT as a random draw and
        // IF not at all.
        {"opamp_kv741",
         {{"ECMR 20 0 FREQ", "ECMR 20 0 VALUE={V(CM)*3.1622776601683795e-05}"},
          {"ELIM 24 0 VALUE",
           "ELIM 24 0 VALUE={V(22) > 0 ? MAX(0,MIN(V(VCC)-V(23),V(22))) : MAX(V(VEE)+V(23),MIN(0,V(22)))}"},
          {"+ CLAMP(V(22)", ""}}},
        // Nor a capacitor's TC.
        {"mosfet_power", {{"CGS 2 S 1.2n TC=0,0", "CGS 2 S 1.2n tc1=0 tc2=0"}}},
        {"diodes_bjts", {}},
        // Nor the TABLE function, which its pwl function is within the table.
        {"battery_liion",
         {{"ERS 10 11 VALUE",
           "ERS 10 11 VALUE = { I(VSENSE) * pwl(V(SOC), 0, 0.12, 0.2, 0.08, 0.5, 0.06, 1, 0.05) }"}}},
        {"varistor_mov", {}},
        // A power law fitted in logarithms, its parameters over a "+" line,
        // a hyphen in the subcircuit's name.
        {"varistor_zno", {}},
    };
    return kModels;
}

std::string dataText(const std::string& name)
{
    std::ifstream in(std::string(KORVALEN_TEST_DATA) + "/vendor/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The library as the compatibility mode is given it.
std::string compatibleText(const std::string& library, const std::vector<CompatibleLine>& compatibility)
{
    std::vector<std::string> lines;
    for (const std::string& line : textLines(library)) {
        std::string kept = line;
        for (const CompatibleLine& replaced : compatibility)
            if (line.rfind(replaced.begins, 0) == 0)
                kept = replaced.replacement;
        if (!kept.empty() || line.empty())
            lines.push_back(kept);
    }
    return joinedLines(lines);
}

// The library translated as a library, with what the translation reports.
translatortest::Translation translatedLibrary(const std::string& library)
{
    return translatortest::TranslateSource(textLines(library), texteditor::SourceKind::Library);
}

void expectSuiteGivesWhatPSpiceModeGives(const std::string& name, const std::string& library,
                                         const std::string& compatible, const std::string& deck)
{
    const translatortest::Translation translation = translatedLibrary(library);
    ASSERT_TRUE(translation.completed) << joinedLines(translation.lines);
    const translatortest::DeckRun pspice =
        translatortest::RunDeckInNgspice(name + "_pspice", deck, {{"model.lib", compatible}}, /*compatibility=*/true);
    ASSERT_FALSE(pspice.failed) << pspice.log;
    ASSERT_FALSE(pspice.values.empty()) << pspice.log;
    const translatortest::DeckRun suite =
        translatortest::RunDeckInSuite(name + "_suite", deck, {{"model.lib", joinedLines(translation.lines)}});
    EXPECT_FALSE(suite.failed) << suite.log << "\n--- the translation ---\n" << joinedLines(translation.lines);
    translatortest::ExpectSameValues(pspice.values, suite.values, 1e-6);
}

TEST(VendorModels, TranslatedLibrariesGiveWhatTheCompatibilityModeGives)
{
    for (const VendorModel& model : vendorModels()) {
        SCOPED_TRACE(model.name);
        const std::string library = dataText(std::string(model.name) + ".lib");
        expectSuiteGivesWhatPSpiceModeGives(model.name, library, compatibleText(library, model.compatibility),
                                            dataText(std::string(model.name) + ".deck"));
    }
}

// What the translation of the libraries says: every statement translated;
// listed, the makers' notes and how a transient analysis takes the FREQ
// table; nothing undefined.
TEST(VendorModels, TranslationsListWhatTheyLeaveOut)
{
    static const struct {
        const char* file;
        std::size_t notes; // makers' notes listed
        std::size_t others;
    } kListed[] = {
        {"diodes_bjts.lib", 14, 0},  {"mosfet_power.lib", 4, 0}, {"opamp_kv741.lib", 0, 1},
        {"battery_liion.lib", 0, 0}, {"varistor_mov.lib", 0, 0}, {"varistor_zno.lib", 0, 0},
    };
    for (const auto& listed : kListed) {
        SCOPED_TRACE(listed.file);
        const translatortest::Translation translation = translatedLibrary(dataText(listed.file));
        EXPECT_TRUE(translation.completed);
        // Every statement translated, or dropped with its reason (a .FUNC
        // is inlined where it is called).
        EXPECT_EQ(translation.report.translated + static_cast<int>(translation.report.entries.size()),
                  translation.report.statements);
        EXPECT_EQ(translation.report.refused, 0);
        std::size_t notes = 0;
        for (const std::string& item : translation.report.unsupportedItems)
            notes += item.find("no model parameter") != std::string::npos;
        EXPECT_EQ(notes, listed.notes);
        EXPECT_EQ(translation.report.unsupportedItems.size() - notes, listed.others);
        for (const texteditor::ShownMessage& message : translation.messages)
            EXPECT_EQ(message.caption, "Unsupported Items");
    }
}

// A subcircuit whose name holds a hyphen, with parameters and a .PARAM of a
// function only ngspice evaluates: the launcher hands ngspice a copy of it
// for each call, which must have a name ngspice takes.
TEST(VendorModels, HyphenatedSubcircuitRunsThroughTheLauncher)
{
    auto hyphenated = [](std::string text) {
        for (std::size_t at = text.find("KVS14K275"); at != std::string::npos; at = text.find("KVS14K275", at))
            text.replace(at, 9, "KV-S14K275");
        return text;
    };
    const std::string library = hyphenated(dataText("varistor_mov.lib"));
    expectSuiteGivesWhatPSpiceModeGives("hyphen", library, library, hyphenated(dataText("varistor_mov.deck")));
}

} // namespace
