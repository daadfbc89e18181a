/*
 * Chains the steps from a simulated project to written DSP sources: the listing becomes a matrix,
 * the matrix and parameters become a plan, and the plan yields the text of each file. Each step
 * reports ok and a message, and the first refusal is passed up unchanged before any output file is
 * opened. SourceFiles fixes the paths and their order, GenerateDspSources fills in the texts, and
 * WriteDspSources works from that list alone.
 */
#include "browser/dspcode/dsp_generator.h"

#include "browser/dspcode/dsp_assembly.h"
#include "browser/dspcode/dsp_checks.h"
#include "browser/dspcode/dsp_sources.h"
#include "browser/dspcode/reduced_matrix.h"

#include <fstream>

namespace browser::dspcode {

namespace {

const char* OpenFailure(DspTarget target, SourceKind kind)
{
    switch (kind) {
    case SourceKind::Header: return "Can't open  .h file to write\r\nYou might be in the wrong DSP project folder";
    case SourceKind::Assembly:
        return IsDsPic(target) ? "Can't open  .s file to write" : "Can't open  .asm file to write";
    case SourceKind::Include: return "Can't open  .inc file to write";
    case SourceKind::CFile: return "Can't open  .c file to write";
    }
    return "";
}

// The file list does not carry the target, so its family is read back from the assembly file's
// extension. DsPic30 and TiC2812 stand here for their whole family, which is enough for the
// wording in OpenFailure but not for choosing code.
DspTarget TargetOf(const std::vector<GeneratedFile>& files)
{
    for (const GeneratedFile& file : files) {
        if (file.kind == SourceKind::Assembly)
            return file.path.extension() == ".s" ? DspTarget::DsPic30 : DspTarget::TiC2812;
    }
    return DspTarget::GenericC;
}

} // namespace

// The texts are left empty for GenerateDspSources to fill. The assembly file gets an extra letter
// in its base name: block "buck" gives "bucks.s" beside "buck.c" for a dsPIC, and "bucka.asm" for
// a TI part.
std::vector<GeneratedFile> SourceFiles(DspTarget target, const std::filesystem::path& folder, const std::string& block)
{
    if (IsDsPic(target))
        return {{SourceKind::Header, folder / "h" / (block + ".h"), {}},
                {SourceKind::Assembly, folder / "src" / (block + "s.s"), {}},
                {SourceKind::Include, folder / "inc" / (block + ".inc"), {}},
                {SourceKind::CFile, folder / "src" / (block + ".c"), {}}};
    if (IsTi(target))
        return {{SourceKind::Header, folder / (block + ".h"), {}},
                {SourceKind::Assembly, folder / (block + "a.asm"), {}},
                {SourceKind::Include, folder / (block + ".inc"), {}},
                {SourceKind::CFile, folder / (block + ".c"), {}}};
    return {{SourceKind::Header, folder / (block + ".h"), {}}, {SourceKind::CFile, folder / (block + ".c"), {}}};
}

Generation GenerateDspSources(DspTarget target, const std::filesystem::path& folder, const std::string& block,
                              std::string_view listing, const ParameterFile& parameters)
{
    Generation generation;
    MatrixReading reading = ReadReducedMatrix(listing);
    if (!reading.ok) {
        generation.message = reading.message;
        return generation;
    }
    const PlanResult planned = MakeDspPlan(block, std::move(reading.matrix), parameters);
    if (!planned.ok) {
        generation.message = planned.message;
        return generation;
    }
    const DspPlan& plan = planned.plan;
    const ReinitResult reinit = MakeReinit(plan, parameters);
    if (!reinit.ok) {
        generation.message = reinit.message;
        return generation;
    }
    AssemblyResult assembly;
    if (IsDsPic(target))
        assembly = DsPicRoutineText(plan, parameters);
    else if (IsTi(target))
        assembly = TiRoutineText(plan, parameters);
    // GenericC calls neither routine, so its assembly result keeps the default state and must not
    // be tested.
    if (target != DspTarget::GenericC && !assembly.ok) {
        generation.message = assembly.message;
        return generation;
    }
    generation.files = SourceFiles(target, folder, block);
    for (GeneratedFile& file : generation.files) {
        switch (file.kind) {
        case SourceKind::Header: file.text = HeaderText(plan, file.path.string()); break;
        case SourceKind::Assembly: file.text = assembly.text; break;
        // The include file keeps an empty text, yet it is in the list and so is still created, or
        // emptied if it exists.
        case SourceKind::Include: break;
        case SourceKind::CFile:
            file.text = CFileText(plan, parameters, target, file.path.string(), reinit.reinit);
            break;
        }
    }
    generation.ok = true;
    return generation;
}

std::string WriteDspSources(const Generation& generation)
{
    const DspTarget target = TargetOf(generation.files);
    for (const GeneratedFile& file : generation.files) {
        std::ofstream stream(file.path, std::ios::binary | std::ios::trunc);
        if (!stream)
            return OpenFailure(target, file.kind);
        stream << file.text;
        // Closing flushes the buffered text, so a write that fails only at that point, as on a
        // full disk, is still seen by the test below. Files written earlier in the loop stay on
        // disk.
        stream.close();
        if (stream.fail())
            return "Can't write " + file.path.string();
    }
    return {};
}

std::string GenerateDspCode(DspTarget target, const std::filesystem::path& drawingPath, const std::string& block)
{
    std::string listing;
    if (drawingPath.empty() || !ReadWholeText(ProjectFile(drawingPath, ".out"), listing))
        return "Can't open  .out file to read";
    std::string parText;
    if (!ReadWholeText(ProjectFile(drawingPath, ".par"), parText))
        return "Can't open  .par file to read";
    const Generation generation =
        GenerateDspSources(target, drawingPath.parent_path(), block, listing, ParameterFile::FromText(parText));
    // Needed before writing: a refused generation has an empty file list, for which
    // WriteDspSources would return "" and so report success.
    if (!generation.ok)
        return generation.message;
    return WriteDspSources(generation);
}

} // namespace browser::dspcode
