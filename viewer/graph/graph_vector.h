// A graph vector: the graph side of one column of waveform data (the x or y
// values of a trace), with cached limits and shape flags and a link to the
// interpreter record that the command interpreter knows under the same name.
//
// The link has two modes, told apart by the record's orphan flag:
// - linked: the record belongs to an interpreter plot, which owns it; the
//   graph vector shares the record's value buffers;
// - orphan: the graph vector owns a private record that is in no plot and
//   carries the name, units and source text; the value buffers are the graph
//   vector's.
// The record pointer is never null.
#pragma once

#include "platform/archive.h"
#include "platform/runtime_class.h"
#include "script/script.h"
#include "viewer/graph/extrema_levels.h"
#include "viewer/graph/parallel_parts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace graph {

// A column of waveform data as an import filter hands it over: the values
// are the real ones, or the complex ones when complex is set.
struct ImportedColumn {
    std::string name;
    int unit_kind = 0;
    bool complex = false;
    std::vector<double> real;
    std::vector<script::cplx> complex_values;
    double minimum = 0;
    double maximum = 0;

    std::int32_t Length() const { return static_cast<std::int32_t>(complex ? complex_values.size() : real.size()); }
};

// When the limits and shape of appended points are found: at each append,
// or once after the last of many appends (TakeDeferredLimits), in one pass
// over all of them, on threads for long data.
enum class AppendedLimits { Now, Deferred };

class CGraphVector : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CGraphVector)
public:
    using RealBuffer = std::shared_ptr<script::RealData>;
    using ComplexBuffer = std::shared_ptr<script::ComplexData>;

    // Empty, index -1, with a fresh private record.
    CGraphVector();
    // From an import filter's column, as vector `index` of a trace.
    CGraphVector(const ImportedColumn& column, int index);
    // A copy with a private record, sharing the value buffers (changed only
    // through copies); reset_links drops the record's plot and next-vector
    // links.
    CGraphVector(const CGraphVector& other, bool reset_links);
    // Linked to an interpreter record (a private record when it is null).
    CGraphVector(const std::string& name, script::ScriptVector* record, int index);
    ~CGraphVector() override;
    CGraphVector(const CGraphVector&) = delete;
    CGraphVector& operator=(const CGraphVector&) = delete;

    void ComputeLimits();
    void Refresh();
    bool Append(const ImportedColumn& column);
    // Appends `points` points from `values`: reals, or real and imaginary
    // parts in turn when complex (false when that is not this vector's kind).
    bool AppendPoints(bool complex, const double* values, std::size_t points,
                      AppendedLimits limits = AppendedLimits::Now);
    // The limits and shape of the points appended with deferred limits,
    // joined to those of the points before them; nothing when none wait.
    void TakeDeferredLimits();
    // Room for `points` points in this vector's own buffer, so that
    // appending up to that many points never moves the points held; the
    // room's fresh memory is readied on threads meanwhile (until the answer
    // ends), so that appending does not wait on the system for each page.
    [[nodiscard]] BackgroundParts ReserveRoom(std::size_t points);
    void AttachVector(script::ScriptVector* record);
    void SetData(const std::string& name, RealBuffer real, ComplexBuffer complex, std::int32_t length,
                 script::ScriptVector* record);
    void Relink(script::ScriptVector* record);
    void StoreToVector(bool mark);
    bool MakePermanent();
    bool MarkOrphan();

    bool IsValid() const;
    bool IsLive() const;
    bool IsOrphan() const;
    bool IsReference() const;
    bool IsComplex() const { return complex_data_ != nullptr; }
    bool IsEqual(const CGraphVector& other, bool compare_index) const;
    bool HasSameData(const script::ScriptVector& record) const;
    bool IsCompatible(const CGraphVector& other, bool match_names) const;

    void SetName(const std::string& name, bool rename_record);
    const script::ScriptUnits* GetUnits() const;
    std::string GetUnitsText() const;
    std::string GetSourceText() const;
    int GetSourceLineCount() const;
    std::string GetSourceLine(int n) const;

    double GetRealMin() const;
    double GetRealMax() const;
    double GetMean() const;
    int CountInRange(double low, double high) const;
    double GetValueAt(int i) const;
    double GetImaginary(int i) const;

    // Accessors the plot's trace operations use.
    // Gives the vector a fresh private record and leaves the one it had
    // untouched (another graph vector goes on using it).
    void DetachVector();
    bool IsMonotonic() const { return !non_monotonic_; }
    // Both vectors hold the very same buffers (a copy's points are its own,
    // though it holds the buffers of its original until one of them changes).
    bool SharesData(const CGraphVector& other) const
    {
        return real_data_ == other.real_data_ && complex_data_ == other.complex_data_ && !copied_ && !other.copied_;
    }

    // Accessors under the names the plot and trace operations use.
    struct Data {
        const double* real = nullptr;
        const script::cplx* complex = nullptr;
        std::int32_t length = 0;
    };
    script::ScriptVector* GetVector() const { return record_; }
    std::int32_t GetLength() const { return length_; }
    int GetIndex() const { return index_; }
    bool IsImplicitX() const { return implicit_x_; }
    void SetImplicitX(bool on) { implicit_x_ = on; }
    // The data members as they stand.
    Data GetData() const
    {
        return {real_data_ ? real_data_->data() : nullptr, complex_data_ ? complex_data_->data() : nullptr, length_};
    }

    void SwapContents(CGraphVector& other);
    void SwapLinks(CGraphVector& other);

    void serialize(platform::Archive& ar) override;

    // Plain fields.
    const std::string& Name() const { return name_; }
    const std::string& DataName() const { return data_name_; }
    const std::string& UnitsText() const { return units_text_; }
    // The kept units text is read again from the units (after they changed).
    void RefreshUnitsText() { units_text_ = GetUnitsText(); }
    bool Complex() const { return complex_; }
    std::int32_t Length() const { return length_; }
    // The points that the buffer really holds (at most length()).
    std::int32_t PointCount() const;
    // The extremes of the real values (real parts) block by block, made at
    // the first asking and kept while the points stay; null for vectors of
    // fewer than kExtremaPoints points, which are scanned as they are.
    static constexpr std::int32_t kExtremaPoints = 1 << 16;
    const ExtremaLevels* RealExtrema() const;
    // Makes the extremes of the whole blocks of points held that have none
    // yet, while the points are at hand (a vector read a part at a time), so
    // that RealExtrema need not pass over them again.
    void ExtendExtrema();
    const RealBuffer& real_data() const { return real_data_; }
    const ComplexBuffer& complex_data() const { return complex_data_; }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double ImaginaryMinimum() const { return imaginary_minimum_; }
    double ImaginaryMaximum() const { return imaginary_maximum_; }
    bool LogSpaced() const { return log_spaced_; }
    // The scale of a logarithmic sweep: log spaced, or real frequencies above
    // 0 that grow by one constant ratio (a DEC or OCT sweep as an output
    // listing writes it, without imaginary parts).
    bool IsLogSweep() const;
    bool NonPositive() const { return non_positive_; }
    bool Increasing() const { return increasing_; }
    bool NonMonotonic() const { return non_monotonic_; }
    script::ScriptVector* Record() const { return record_; }
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    bool ImplicitX() const { return implicit_x_; }
    void SetDataName(const std::string& name) { data_name_ = name; }

private:
    void MakePrivateRecord();
    // Lets go of the record: frees it when it is this vector's own and in no
    // plot, else drops its permanent flag and graph link.
    void ReleaseRecord();
    void FillUnitsText();
    void TakeRecordBuffers();
    void SwapShape(CGraphVector& other);
    // The value buffer holding the first `keep` points, this vector's own.
    script::RealData& WritableReal(std::int32_t keep);
    script::ComplexData& WritableComplex(std::int32_t keep);
    void TakeAppendedLimits(std::int32_t from);
    // The buffer of the points and the first real value in it.
    std::shared_ptr<const void> ValueBuffer() const;
    const double* RealBase() const;
    void Store(platform::Archive& ar) const;
    void Load(platform::Archive& ar);
    void LoadValues(platform::Archive& ar);
    void StoreValues(platform::Archive& ar, std::int32_t n) const;
    static void ReadDoubles(platform::Archive& ar, double* values, std::size_t count);
    void LoadSourceText(platform::Archive& ar);

    std::string name_;
    std::string data_name_;
    std::string units_text_;
    bool complex_ = false;
    RealBuffer real_data_;
    ComplexBuffer complex_data_;
    // The buffers are those of the vector this one was copied from, which
    // stand for a copy of its own: shared until one of the two changes.
    bool copied_ = false;
    std::int32_t length_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double imaginary_minimum_ = 0;
    double imaginary_maximum_ = 0;
    bool log_spaced_ = false;
    bool non_positive_ = false;
    bool increasing_ = false;
    bool non_monotonic_ = false;
    // The limits and shape were found from the points held (ComputeLimits).
    bool limits_scanned_ = false;
    // The first point appended whose limits are deferred; -1: none waits.
    std::int32_t deferred_limits_from_ = -1;
    // The extremes of the points of the buffer they were made for (shared
    // with copies, which hold the same points).
    mutable std::shared_ptr<const ExtremaLevels> extrema_;
    mutable std::weak_ptr<const void> extrema_of_;
    // The first level of extremes made by ExtendExtrema, and the buffer it
    // was made for.
    mutable ExtremaLevels::Blocks extended_extrema_;
    mutable std::weak_ptr<const void> extended_extrema_of_;
    script::ScriptVector* record_ = nullptr;
    // The record while this vector owns it (an orphan that no plot holds).
    std::unique_ptr<script::ScriptVector> own_record_;
    int index_ = -1;
    bool implicit_x_ = false;
};

// The position of the index suffix of a vector name ("v(out)#2"): the last
// '#' when it is not the first character and lies among the last four;
// otherwise -1.
int FindVectorIndexSuffix(std::string_view name);
// The name without its index suffix (the '#' and all after it).
std::string WithoutIndexSuffix(const std::string& name);
// The lines of a source text: "\r\n"-separated; a trailing "\r\n" opens no line.
std::vector<std::string> SplitSourceLines(const std::string& text);
// True while the interpreter's memory-saving mode is on: no source texts are
// recorded or copied between records.
bool MemorySavingMode();

// Phase unwrapping of one value against the value stored before it.
double UnwrapPhase(double raw, double previous);

} // namespace graph
