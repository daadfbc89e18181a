// Independent sources: Source is the base of the voltage source (V) and the
// current source (I). Beyond a plain element a source carries one optional
// transient generator (PULSE, SIN, EXP, SFFM, a piecewise-linear point list
// or a piecewise-linear file) that goes at the end of its element line.
#pragma once

#include "browser/parts/part.h"

#include <memory>

namespace browser {

// Generator kinds; the kind name is also the text of instance row 7.
namespace genkind {
constexpr std::int32_t None = 0;
constexpr std::int32_t Pulse = 1;
constexpr std::int32_t Sin = 2;
constexpr std::int32_t Pwl = 3;
constexpr std::int32_t Sffm = 4;
constexpr std::int32_t Exp = 5;
constexpr std::int32_t File = 6;
} // namespace genkind

// "none", "PULSE", "SIN", "PWL", "SFFM", "EXP", "FILE" by kind ("" outside).
const char* GeneratorKindName(std::int32_t kind) noexcept;

// Dialog id of the generator page for a keyword (PULSE 142, SIN 106, EXP 145,
// PWL 143, SFFM 144, FILE 299), 1 for "AC", "DC", "DISTOF1", "DISTOF2", 0
// otherwise; case is ignored.
int GetGeneratorPageId(const char* keyword);

// Replaces the first occurrence of target in text.
void ReplaceFirst(std::string& text, const std::string& target, const std::string& replacement);

class Source : public Part {
    KORVALEN_DECLARE_SERIAL(Source)
public:
    Source();
    void serialize(platform::Archive& ar) override;

    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    int DoLabel(const std::string& caption) override;
    int EditSpecial(std::string& text, int row) override;
    void GetNetlistText(std::string& out, int runIndex) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;

    void SetGeneratorText(const std::string& text);
    const std::string& GeneratorText() const noexcept { return generatorText_; }
    std::int32_t GeneratorKind() const noexcept { return generatorKind_; }

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
    static constexpr int kGeneratorRow = 7;

    // The pages of the "Transient Generators" sheet, kept between openings
    // so that each page shows what it last held; made by the sheet on first
    // use and released with the source.
    std::shared_ptr<void> generatorPages;

private:
    void SetKind(std::int32_t kind);
    // The generator of a FILE source as its netlist writes it: the file's
    // points inline; or "PWL(???)", with the comment line that says why
    // they cannot be written in note.
    std::string FileGeneratorNetlistText(std::string& note);

    std::string generatorText_;
    std::int32_t generatorKind_ = genkind::None;
};

class VSource : public Source {
    KORVALEN_DECLARE_SERIAL(VSource)
public:
    VSource();
};

class iSource : public Source {
    KORVALEN_DECLARE_SERIAL(iSource)
public:
    iSource();
};

} // namespace browser
