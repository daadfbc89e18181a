#include "viewer/graph/graph_vector.h"

#include "platform/huge_pages.h"
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/parallel_parts.h"
#include "viewer/graph/vector_units.h"

#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graph {

KORVALEN_IMPLEMENT_SERIAL(CGraphVector, platform::Object, 0)

using script::ScriptVector;
using script::VEC_COMPLEX;
using script::VEC_DETACHED;
using script::VEC_PERMANENT;
using script::VEC_REAL;
using script::VEC_REFERENCE;

namespace {

// Whether the values rise somewhere and fall somewhere, or never change: the
// order that searches may not bisect.
bool runs_both_ways(const CGraphVector& v)
{
    bool rise = false, fall = false;
    const std::int32_t n = v.PointCount();
    for (std::int32_t i = 1; i < n && !(rise && fall); ++i) {
        const double a = v.GetValueAt(i - 1), b = v.GetValueAt(i);
        rise = rise || b > a;
        fall = fall || b < a;
    }
    return rise == fall;
}

// True when the record is entered in its plot's vector list (the plot owns it).
bool held_by_plot(const ScriptVector* record)
{
    if (!record->plot)
        return false;
    for (const ScriptVector* v = record->plot->vectors; v; v = v->next)
        if (v == record)
            return true;
    return false;
}

// Readies the memory of the whole pages in [begin, begin + bytes) for
// writing, in parts (each of whole huge pages) on threads of their own: the
// system gives each fresh page zeroed at its first write, and a thread that
// meets them one after another waits on each. The threads are few and
// yield to the others (the reader filling the pages goes first); where one
// falls behind, or the system lacks or refuses the request, a page is had at
// its first write as before. A page already there is left as it is.
BackgroundParts ready_pages(char* begin, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kPartBytes = std::size_t{32} << 20;
    constexpr int kYieldingNice = 10;
    // A few huge pages a request: a request holds the address space against
    // changes (a block freed, the heap grown) while it works.
    constexpr std::uintptr_t kRequestBytes = 2 * platform::kHugePageBytes;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(begin);
    if (page == 0)
        return {};
    const std::uintptr_t first = (at + page - 1) / page * page, last = (at + bytes) / page * page;
    if (last <= first + kPartBytes)
        return {};
    const auto huge_page_bound = [first, last](std::uintptr_t address) {
        constexpr std::uintptr_t huge = platform::kHugePageBytes;
        return address == first ? first : std::min(last, (address + huge - 1) / huge * huge);
    };
    // A quarter of the cores for each array (a trace's x and y take half).
    const std::size_t parts = std::clamp<std::size_t>((last - first) / kPartBytes, 1,
                                                      std::max<std::size_t>(1, PartsFor(last - first, 0) / 4));
    return BackgroundParts(last - first, parts,
                           [first, huge_page_bound](std::size_t, std::size_t from, std::size_t to) {
                               ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kYieldingNice);
                               const std::uintptr_t part_last = huge_page_bound(first + to);
                               for (std::uintptr_t a = huge_page_bound(first + from); a < part_last;) {
                                   const std::uintptr_t b = std::min(part_last, huge_page_bound(a + kRequestBytes));
                                   ::madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
                                   a = b;
                               }
                           });
#else
    (void)begin;
    (void)bytes;
    return {};
#endif
}

std::int32_t held_points(std::int32_t length, std::size_t size)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), size));
}

// The value buffers of an archive or an import, allocated before they are
// filled; a failed allocation fails the load instead of ending the program.
template <class Buffer>
std::shared_ptr<Buffer> new_buffer(std::int32_t length)
{
    try {
        return std::make_shared<Buffer>(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                     "not enough memory for " + std::to_string(length) + " points");
    }
}

bool same_data_names(const std::string& a, const std::string& b)
{
    std::size_t k = a.find('_');
    if (k != std::string::npos && k > 0)
        return b.size() > k && b[k] == '_' && a.compare(0, k, b, 0, k) == 0;
    std::string sa = WithoutIndexSuffix(a);
    std::string sb = WithoutIndexSuffix(b);
    return sa.size() == sb.size() && strcasecmp(sa.c_str(), sb.c_str()) == 0;
}

// Point-wise equality of two sets of buffers of the same length and kind.
bool same_points(const CGraphVector::RealBuffer& ra, const CGraphVector::ComplexBuffer& ca,
                 const CGraphVector::RealBuffer& rb, const CGraphVector::ComplexBuffer& cb, std::int32_t length)
{
    if (ca || cb) {
        if (!ca || !cb || held_points(length, ca->size()) != length || held_points(length, cb->size()) != length)
            return false;
        return std::equal(ca->begin(), ca->begin() + length, cb->begin());
    }
    std::size_t na = ra ? ra->size() : 0;
    std::size_t nb = rb ? rb->size() : 0;
    if (held_points(length, na) != length || held_points(length, nb) != length)
        return false;
    return length == 0 || std::equal(ra->begin(), ra->begin() + length, rb->begin());
}

} // namespace

bool MemorySavingMode()
{
    return script::active_script_context() && script::settings().useminmem;
}

std::vector<std::string> SplitSourceLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

int FindVectorIndexSuffix(std::string_view name)
{
    const std::size_t hash = name.rfind('#');
    if (hash == std::string_view::npos || hash == 0 || hash + 4 < name.size())
        return -1;
    return static_cast<int>(hash);
}

std::string WithoutIndexSuffix(const std::string& name)
{
    const int hash = FindVectorIndexSuffix(name);
    return hash < 0 ? name : name.substr(0, static_cast<std::size_t>(hash));
}

double UnwrapPhase(double raw, double previous)
{
    double d = raw - previous;
    if (d > 180)
        return raw - 360;
    if (d < -180)
        return raw + 360;
    return raw;
}

// ---------------------------------------------------------------------------
// Construction

CGraphVector::CGraphVector()
{
    MakePrivateRecord();
}

CGraphVector::CGraphVector(const ImportedColumn& column, int index)
    : name_(column.name), data_name_(column.name), complex_(column.complex), length_(column.Length()),
      minimum_(column.minimum), maximum_(column.maximum), index_(index)
{
    MakePrivateRecord();
    SetUnitsOfKind(*record_, column.unit_kind);
    FillUnitsText();
    if (complex_) {
        complex_data_ =
            std::make_shared<script::ComplexData>(column.complex_values.begin(), column.complex_values.end());
    } else {
        real_data_ = std::make_shared<script::RealData>(column.real.begin(), column.real.end());
        if (column.unit_kind == kUnitKindDegrees)
            for (std::size_t i = 1; i < real_data_->size(); ++i)
                (*real_data_)[i] = UnwrapPhase((*real_data_)[i], (*real_data_)[i - 1]);
    }
    log_spaced_ = length_ > 1 && complex_;
    non_positive_ = length_ == 0;
    increasing_ = true;
    non_monotonic_ = runs_both_ways(*this);
}

CGraphVector::CGraphVector(const CGraphVector& other, bool reset_links)
    : platform::Object(), name_(other.name_), data_name_(other.data_name_), complex_(other.complex_),
      length_(other.length_), minimum_(other.minimum_), maximum_(other.maximum_),
      imaginary_minimum_(other.imaginary_minimum_), imaginary_maximum_(other.imaginary_maximum_),
      log_spaced_(other.log_spaced_), non_positive_(other.non_positive_), increasing_(other.increasing_),
      non_monotonic_(other.non_monotonic_), limits_scanned_(other.limits_scanned_), extrema_(other.extrema_),
      extrema_of_(other.extrema_of_), index_(other.index_), implicit_x_(other.implicit_x_)
{
    // The copy shares the value buffers: whoever changes points (Append,
    // the interpreter) copies a shared buffer first, so the two never see
    // each other's changes, and a copy of a long vector costs no memory.
    real_data_ = other.real_data_;
    complex_data_ = other.complex_data_;
    copied_ = real_data_ || complex_data_;
    MakePrivateRecord();
    const ScriptVector& from = *other.record_;
    record_->name = from.name;
    record_->flags = static_cast<std::uint16_t>(from.flags | VEC_DETACHED);
    record_->real_data = real_data_;
    record_->complex_data = complex_data_;
    record_->length = length_;
    if (!reset_links) {
        record_->plot = from.plot;
        record_->next = from.next;
    }
    if (from.units)
        record_->units = std::make_unique<script::ScriptUnits>(*from.units);
    FillUnitsText();
}

CGraphVector::CGraphVector(const std::string& name, ScriptVector* record, int index)
    : name_(name), data_name_(name), index_(index)
{
    if (!record) {
        MakePrivateRecord();
    } else {
        record_ = record;
        TakeRecordBuffers();
    }
    FillUnitsText();
    complex_ = complex_data_ != nullptr;
    log_spaced_ = length_ > 1 && complex_;
    non_positive_ = length_ <= 0;
    increasing_ = true;
    ComputeLimits();
}

CGraphVector::~CGraphVector()
{
    ReleaseRecord();
}

void CGraphVector::MakePrivateRecord()
{
    own_record_ = std::make_unique<ScriptVector>();
    own_record_->flags = VEC_DETACHED;
    record_ = own_record_.get();
}

void CGraphVector::DetachVector()
{
    if (own_record_)
        return; // a record of its own: no other vector shares it
    MakePrivateRecord();
    record_->name = name_;
}

void CGraphVector::ReleaseRecord()
{
    if (own_record_ && held_by_plot(own_record_.get()))
        static_cast<void>(own_record_.release());
    if (own_record_) {
        own_record_.reset();
    } else if (record_) {
        record_->flags = static_cast<std::uint16_t>(record_->flags & ~VEC_PERMANENT);
        record_->graph_link = 0;
    }
    record_ = nullptr;
}

void CGraphVector::FillUnitsText()
{
    if (units_text_.empty())
        units_text_ = GetUnitsText();
}

void CGraphVector::TakeRecordBuffers()
{
    if (record_->real_data != real_data_ || record_->complex_data != complex_data_)
        copied_ = false;
    real_data_ = record_->real_data;
    complex_data_ = record_->complex_data;
    length_ = record_->length;
}

std::shared_ptr<const void> CGraphVector::ValueBuffer() const
{
    return complex_ ? std::shared_ptr<const void>(complex_data_) : std::shared_ptr<const void>(real_data_);
}

const double* CGraphVector::RealBase() const
{
    return complex_ ? reinterpret_cast<const double*>(complex_data_->data()) : real_data_->data();
}

const ExtremaLevels* CGraphVector::RealExtrema() const
{
    const std::int32_t n = PointCount();
    if (n < kExtremaPoints)
        return nullptr;
    const std::shared_ptr<const void> buffer = ValueBuffer();
    const double* base = RealBase();
    const std::size_t stride = complex_ ? 2 : 1;
    // The levels stand while the very buffer they were made for holds the
    // same points where it held them (points change only in copies of
    // shared buffers, or by appending).
    if (!extrema_ || extrema_of_.lock() != buffer || extrema_->Base() != base ||
        extrema_->Count() != static_cast<std::size_t>(n)) {
        const std::size_t count = static_cast<std::size_t>(n);
        if (extended_extrema_of_.lock() == buffer && extended_extrema_.size() == count / ExtremaLevels::kBlock)
            extrema_ = std::make_shared<const ExtremaLevels>(base, stride, count, std::move(extended_extrema_));
        else
            extrema_ = std::make_shared<const ExtremaLevels>(base, stride, count);
        extended_extrema_ = {};
        extended_extrema_of_.reset();
        extrema_of_ = buffer;
    }
    return extrema_.get();
}

void CGraphVector::ExtendExtrema()
{
    const std::int32_t n = PointCount();
    if (n < kExtremaPoints)
        return;
    const std::shared_ptr<const void> buffer = ValueBuffer();
    if (extended_extrema_of_.lock() != buffer) {
        // Room for the blocks of every point the buffer has room for: a
        // vector read a part at a time has room for all its points.
        extended_extrema_.clear();
        const std::size_t room = complex_ ? complex_data_->capacity() : real_data_->capacity();
        extended_extrema_.reserve(room / ExtremaLevels::kBlock);
        extended_extrema_of_ = buffer;
    }
    ExtremaLevels::AppendBlocks(RealBase(), complex_ ? 2 : 1, static_cast<std::size_t>(n), extended_extrema_);
}

std::int32_t CGraphVector::PointCount() const
{
    if (complex_)
        return complex_data_ ? held_points(length_, complex_data_->size()) : 0;
    return real_data_ ? held_points(length_, real_data_->size()) : 0;
}

// ---------------------------------------------------------------------------
// Limits and data

namespace {

// The extremes and the direction of a run of values, in one pass.
struct ValueRun {
    double minimum = DBL_MAX, maximum = -DBL_MAX;
    bool rise = false, fall = false;
};

// Takes value v, which follows previous. A NaN neither moves the extremes
// nor counts as a step, as in the vector scans below.
void take_value(ValueRun& run, double v, double previous)
{
    run.minimum = std::min(run.minimum, v);
    run.maximum = std::max(run.maximum, v);
    run.fall |= v < previous;
    run.rise |= v > previous;
}

void merge_run(ValueRun& run, const ValueRun& part)
{
    run.minimum = std::min(run.minimum, part.minimum);
    run.maximum = std::max(run.maximum, part.maximum);
    run.rise |= part.rise;
    run.fall |= part.fall;
}

// The scans below compare whole registers of neighbouring values at once: a
// value-by-value loop waits on the last minimum and maximum at every point,
// and the limits of every new trace are found this way.
#if defined(__SSE2__)
// min_pd(a, m) is a < m ? a : m and max_pd(a, m) is a > m ? a : m, the
// rule of take_value.
ValueRun lanes_run(__m128d lo, __m128d hi, __m128d up, __m128d down, int lanes)
{
    alignas(16) double l[2], h[2], u[2], d[2];
    _mm_store_pd(l, lo);
    _mm_store_pd(h, hi);
    _mm_store_pd(u, up);
    _mm_store_pd(d, down);
    ValueRun run;
    for (int k = 0; k < lanes; ++k) {
        run.minimum = std::min(run.minimum, l[k]);
        run.maximum = std::max(run.maximum, h[k]);
        run.rise |= u[k] != 0;
        run.fall |= d[k] != 0;
    }
    return run;
}

// Running extremes in two registers (two chains the processor can follow at
// once) and the steps up and down seen in either. Once steps both ways are
// seen the shape is settled, and the extremes alone are followed, in four
// registers each.
struct RegisterRun {
    __m128d lo = _mm_set1_pd(DBL_MAX), hi = _mm_set1_pd(-DBL_MAX), lo2 = lo, hi2 = hi;
    __m128d lo3 = lo, hi3 = hi, lo4 = lo, hi4 = hi;
    __m128d up = _mm_setzero_pd(), down = _mm_setzero_pd();

    void Take(__m128d a, __m128d a_before, __m128d b, __m128d b_before)
    {
        lo = _mm_min_pd(a, lo);
        hi = _mm_max_pd(a, hi);
        lo2 = _mm_min_pd(b, lo2);
        hi2 = _mm_max_pd(b, hi2);
        up = _mm_or_pd(up, _mm_or_pd(_mm_cmpgt_pd(a, a_before), _mm_cmpgt_pd(b, b_before)));
        down = _mm_or_pd(down, _mm_or_pd(_mm_cmplt_pd(a, a_before), _mm_cmplt_pd(b, b_before)));
    }
    // Eight values from values on, for their extremes only.
    void TakeExtremes(const double* values)
    {
        const __m128d a = _mm_loadu_pd(values), b = _mm_loadu_pd(values + 2);
        const __m128d c = _mm_loadu_pd(values + 4), d = _mm_loadu_pd(values + 6);
        lo = _mm_min_pd(a, lo);
        hi = _mm_max_pd(a, hi);
        lo2 = _mm_min_pd(b, lo2);
        hi2 = _mm_max_pd(b, hi2);
        lo3 = _mm_min_pd(c, lo3);
        hi3 = _mm_max_pd(c, hi3);
        lo4 = _mm_min_pd(d, lo4);
        hi4 = _mm_max_pd(d, hi4);
    }
    bool BothWays() const { return _mm_movemask_pd(up) != 0 && _mm_movemask_pd(down) != 0; }
    __m128d Minimum() const { return _mm_min_pd(_mm_min_pd(lo, lo2), _mm_min_pd(lo3, lo4)); }
    __m128d Maximum() const { return _mm_max_pd(_mm_max_pd(hi, hi2), _mm_max_pd(hi3, hi4)); }
};

// Values between looks at whether the steps have gone both ways.
constexpr std::int32_t kShapeBlock = 256;
#endif

ValueRun scan_real_values(const double* values, std::int32_t n)
{
    ValueRun run;
    if (n <= 0)
        return run;
    take_value(run, values[0], values[0]);
    std::int32_t i = 1;
#if defined(__SSE2__)
    RegisterRun lanes;
    while (i + 4 <= n && !lanes.BothWays()) {
        const std::int32_t block_end = n - i > kShapeBlock ? i + kShapeBlock : n;
        for (; i + 4 <= block_end; i += 4)
            lanes.Take(_mm_loadu_pd(values + i), _mm_loadu_pd(values + i - 1), _mm_loadu_pd(values + i + 2),
                       _mm_loadu_pd(values + i + 1));
    }
    if (lanes.BothWays())
        for (; i + 8 <= n; i += 8)
            lanes.TakeExtremes(values + i);
    merge_run(run, lanes_run(lanes.Minimum(), lanes.Maximum(), lanes.up, lanes.down, 2));
#endif
    for (; i < n; ++i)
        take_value(run, values[i], values[i - 1]);
    return run;
}

// Long data are scanned in parts on threads, each part from the value
// before it so that the step into it counts; the parts' runs join in any
// order, so the run is the one scan_real_values finds over all the values.
constexpr std::size_t kParallelScanValues = std::size_t{1} << 21;

ValueRun scan_real_values_in_parts(const double* values, std::int32_t n)
{
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    const std::size_t parts = PartsFor(count, kParallelScanValues);
    if (parts == 1)
        return scan_real_values(values, n);
    std::vector<ValueRun> runs(parts);
    RunInParts(count, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
        const std::size_t start = from > 0 ? from - 1 : 0;
        runs[part] = scan_real_values(values + start, static_cast<std::int32_t>(to - start));
    });
    ValueRun run;
    for (const ValueRun& part : runs)
        merge_run(run, part);
    return run;
}

// Complex values: the real parts' run, and the extremes of the imaginary
// parts in imaginary.
ValueRun scan_complex_values(const script::cplx* data, std::int32_t n, ValueRun& imaginary)
{
    ValueRun run;
    imaginary = ValueRun{};
    if (n <= 0)
        return run;
    take_value(run, data[0].real(), data[0].real());
    take_value(imaginary, data[0].imag(), data[0].imag());
    std::int32_t i = 1;
#if defined(__SSE2__)
    // One register holds one point, real part in the low lane.
    const double* values = reinterpret_cast<const double*>(data);
    RegisterRun lanes;
    for (; i + 2 <= n; i += 2) {
        const __m128d a = _mm_loadu_pd(values + 2 * i);
        lanes.Take(a, _mm_loadu_pd(values + 2 * i - 2), _mm_loadu_pd(values + 2 * i + 2), a);
    }
    const __m128d lo = lanes.Minimum(), hi = lanes.Maximum();
    merge_run(run, lanes_run(lo, hi, lanes.up, lanes.down, 1));
    merge_run(imaginary,
              lanes_run(_mm_unpackhi_pd(lo, lo), _mm_unpackhi_pd(hi, hi), _mm_setzero_pd(), _mm_setzero_pd(), 1));
#endif
    for (; i < n; ++i) {
        take_value(run, data[i].real(), data[i - 1].real());
        take_value(imaginary, data[i].imag(), data[i - 1].imag());
    }
    return run;
}

// Whether positive values grow by ever larger steps (log spacing).
template <class Value>
bool steps_grow(std::int32_t n, Value value)
{
    for (std::int32_t i = 2; i < n; ++i)
        if (!(value(i) - value(i - 1) > value(i - 1) - value(i - 2)))
            return false;
    return n > 1;
}

} // namespace

void CGraphVector::ComputeLimits()
{
    const std::int32_t n = PointCount();
    imaginary_minimum_ = complex_ ? DBL_MAX : 0;
    imaginary_maximum_ = complex_ ? -DBL_MAX : 0;
    // Both shapes are judged afresh from the data in hand, so that new data
    // can clear what old data set.
    ValueRun run;
    log_spaced_ = false;
    if (complex_ && n > 0) {
        const script::cplx* data = complex_data_->data();
        ValueRun imaginary;
        run = scan_complex_values(data, n, imaginary);
        imaginary_minimum_ = imaginary.minimum;
        imaginary_maximum_ = imaginary.maximum;
        log_spaced_ = run.minimum > 0 && steps_grow(n, [data](std::int32_t i) { return data[i].real(); });
    } else if (n > 0) {
        run = scan_real_values_in_parts(real_data_->data(), n);
    }
    minimum_ = run.minimum;
    maximum_ = run.maximum;
    non_positive_ = n <= 0 || minimum_ <= 0;
    non_monotonic_ = run.rise == run.fall;
    increasing_ = run.rise && !non_monotonic_;
    limits_scanned_ = true;
    deferred_limits_from_ = -1;
}

void CGraphVector::Refresh()
{
    const RealBuffer real_before = real_data_;
    const ComplexBuffer complex_before = complex_data_;
    const std::int32_t length_before = length_;
    const bool complex_before_flag = complex_;
    if (record_->length != 0) {
        TakeRecordBuffers();
        complex_ = complex_data_ != nullptr;
    }
    // The record's arrays are copied before any change while they are
    // shared, so the same arrays of the same length hold the same values:
    // the limits found for them still hold. Limits that were not found from
    // the points (those an import hands over, or stored ones) are found now.
    if (real_data_ == real_before && complex_data_ == complex_before && length_ == length_before &&
        complex_ == complex_before_flag && minimum_ <= maximum_ && limits_scanned_)
        return;
    ComputeLimits();
}

bool CGraphVector::Append(const ImportedColumn& column)
{
    const double* values =
        column.complex ? reinterpret_cast<const double*>(column.complex_values.data()) : column.real.data();
    return AppendPoints(column.complex, values, static_cast<std::size_t>(column.Length()));
}

bool CGraphVector::AppendPoints(bool complex, const double* values, std::size_t points, AppendedLimits limits)
{
    if (complex != complex_)
        return false;
    const std::int32_t old_length = PointCount();
    if (complex_) {
        script::ComplexData& data = WritableComplex(old_length);
        const auto* first = reinterpret_cast<const script::cplx*>(values);
        data.insert(data.end(), first, first + points);
    } else {
        script::RealData& data = WritableReal(old_length);
        const bool degrees = units_text_ == "degrees" || UnitsAreDegrees(GetUnits());
        if (degrees) {
            for (std::size_t i = 0; i < points; ++i)
                data.push_back(data.empty() ? values[i] : UnwrapPhase(values[i], data.back()));
        } else {
            data.insert(data.end(), values, values + points);
        }
    }
    length_ = old_length + static_cast<std::int32_t>(points);
    // Extremes made for points past those kept are of points no more.
    const std::size_t kept_blocks = static_cast<std::size_t>(old_length) / ExtremaLevels::kBlock;
    if (extended_extrema_.size() > kept_blocks)
        extended_extrema_.resize(kept_blocks);
    if (deferred_limits_from_ > old_length)
        deferred_limits_from_ = old_length; // the points it named were cut
    if (limits == AppendedLimits::Now) {
        TakeDeferredLimits();
        TakeAppendedLimits(old_length);
    } else if (deferred_limits_from_ < 0) {
        deferred_limits_from_ = old_length;
    }
    return true;
}

void CGraphVector::TakeDeferredLimits()
{
    if (deferred_limits_from_ < 0)
        return;
    const std::int32_t from = std::exchange(deferred_limits_from_, -1);
    TakeAppendedLimits(from);
}

BackgroundParts CGraphVector::ReserveRoom(std::size_t points)
{
    const std::int32_t held = PointCount();
    std::size_t used = 0, room = 0;
    char* base = nullptr;
    if (complex_) {
        script::ComplexData& data = WritableComplex(held);
        data.reserve(points);
        base = reinterpret_cast<char*>(data.data());
        used = data.size() * sizeof(script::cplx);
        room = data.capacity() * sizeof(script::cplx);
    } else {
        script::RealData& data = WritableReal(held);
        data.reserve(points);
        base = reinterpret_cast<char*>(data.data());
        used = data.size() * sizeof(double);
        room = data.capacity() * sizeof(double);
    }
    return ready_pages(base + used, room - used);
}

script::RealData& CGraphVector::WritableReal(std::int32_t keep)
{
    // A buffer that another holder shares (an undo copy, the interpreter)
    // keeps its points: the new ones go into a copy of this vector's own.
    if (!real_data_ || real_data_.use_count() > 1) {
        auto own = std::make_shared<script::RealData>();
        if (real_data_) {
            own->reserve(real_data_->capacity());
            own->assign(real_data_->begin(), real_data_->begin() + keep);
        }
        real_data_ = std::move(own);
    }
    copied_ = false;
    real_data_->resize(static_cast<std::size_t>(keep));
    return *real_data_;
}

script::ComplexData& CGraphVector::WritableComplex(std::int32_t keep)
{
    if (!complex_data_ || complex_data_.use_count() > 1) {
        auto own = std::make_shared<script::ComplexData>();
        if (complex_data_) {
            own->reserve(complex_data_->capacity());
            own->assign(complex_data_->begin(), complex_data_->begin() + keep);
        }
        complex_data_ = std::move(own);
    }
    copied_ = false;
    complex_data_->resize(static_cast<std::size_t>(keep));
    return *complex_data_;
}

// The limits and shapes of the points before `from` joined with those of
// the points from there on, so that a vector read in blocks ends with the
// limits of all its points.
void CGraphVector::TakeAppendedLimits(std::int32_t from)
{
    const std::int32_t n = PointCount();
    if (n <= from)
        return;
    ValueRun before;
    if (from > 0) {
        // The old points' steps, from what their flags and ends say: both
        // ways or none when the flags say "not one way" (none when every
        // value is the same), else the way from the first to the last.
        before.minimum = minimum_;
        before.maximum = maximum_;
        const double first = GetValueAt(0), last = GetValueAt(from - 1);
        if (non_monotonic_) {
            before.rise = before.fall = minimum_ < maximum_;
        } else {
            before.rise = last > first;
            before.fall = last < first;
        }
    }
    // The new points are scanned from the last old one, so that the step
    // into them counts.
    const std::int32_t start = from > 0 ? from - 1 : 0;
    ValueRun added;
    if (complex_) {
        ValueRun imaginary;
        added = scan_complex_values(complex_data_->data() + start, n - start, imaginary);
        imaginary_minimum_ = from > 0 ? std::min(imaginary_minimum_, imaginary.minimum) : imaginary.minimum;
        imaginary_maximum_ = from > 0 ? std::max(imaginary_maximum_, imaginary.maximum) : imaginary.maximum;
    } else {
        added = scan_real_values_in_parts(real_data_->data() + start, n - start);
    }
    merge_run(before, added);
    minimum_ = before.minimum;
    maximum_ = before.maximum;
    non_positive_ = minimum_ <= 0;
    if (non_positive_)
        log_spaced_ = false;
    non_monotonic_ = before.rise == before.fall;
    increasing_ = before.rise && !non_monotonic_;
    limits_scanned_ = false;
}

// ---------------------------------------------------------------------------
// Links

void CGraphVector::AttachVector(ScriptVector* record)
{
    // A null record would leave the graph vector without one: nothing happens.
    if (record == record_ || !record)
        return;
    if (!record_->source_text.empty() && record->source_text.empty() && !MemorySavingMode())
        record->source_text = record_->source_text;
    if (!script::vec_get_units_text(record_).empty() && script::vec_get_units_text(record).empty())
        record->units = std::move(record_->units);
    ReleaseRecord();
    record_ = record;
    FillUnitsText();
    Refresh();
}

void CGraphVector::SetData(const std::string& name, RealBuffer real, ComplexBuffer complex, std::int32_t length,
                           ScriptVector* record)
{
    if (record == record_ || !record)
        return;
    const bool real_missing = real == nullptr;
    if (IsOrphan()) {
        if (record->source_text.empty() && !MemorySavingMode())
            record->source_text = record_->source_text;
        ReleaseRecord();
        record_ = record;
        minimum_ = record->min_value;
        maximum_ = record->max_value;
        if (name_ != name)
            name_ = name;
        if (real != real_data_ || complex != complex_data_)
            copied_ = false;
        real_data_ = std::move(real);
        complex_data_ = std::move(complex);
        length_ = length;
    } else {
        ReleaseRecord();
        record_ = record;
        TakeRecordBuffers();
    }
    complex_ = real_missing;
    ComputeLimits();
}

void CGraphVector::Relink(ScriptVector* record)
{
    if (record == record_ || !record)
        return;
    SetData(record->name, record->real_data, record->complex_data, record->length, record);
}

void CGraphVector::StoreToVector(bool mark)
{
    // The record is to hold this vector's own points, not the buffers of
    // the vector it was copied from.
    if (copied_) {
        if (real_data_)
            real_data_ = std::make_shared<script::RealData>(*real_data_);
        if (complex_data_)
            complex_data_ = std::make_shared<script::ComplexData>(*complex_data_);
        copied_ = false;
    }
    record_->real_data = real_data_;
    record_->complex_data = complex_data_;
    record_->length = PointCount();
    if (!mark)
        return;
    record_->flags = static_cast<std::uint16_t>(record_->flags | VEC_PERMANENT | (complex_ ? VEC_COMPLEX : VEC_REAL));
    if (record_->plot)
        record_->flags = static_cast<std::uint16_t>(record_->flags & ~VEC_DETACHED);
    if (record_->name.empty())
        record_->name = name_;
}

bool CGraphVector::MakePermanent()
{
    if (!(record_->flags & VEC_DETACHED))
        return false;
    record_->flags = static_cast<std::uint16_t>((record_->flags & ~VEC_DETACHED) | VEC_PERMANENT);
    return true;
}

bool CGraphVector::MarkOrphan()
{
    if (record_->flags & VEC_DETACHED)
        return false;
    record_->flags = static_cast<std::uint16_t>(record_->flags | VEC_DETACHED);
    return true;
}

bool CGraphVector::IsValid() const
{
    return record_ && !(record_->flags & VEC_DETACHED);
}

bool CGraphVector::IsLive() const
{
    return record_ && record_->plot && (record_->flags & ~VEC_DETACHED) != 0;
}

bool CGraphVector::IsOrphan() const
{
    return record_ && ((record_->flags & VEC_DETACHED) || !record_->plot);
}

bool CGraphVector::IsReference() const
{
    return record_ && (record_->flags & VEC_REFERENCE);
}

// ---------------------------------------------------------------------------
// Comparisons

bool CGraphVector::IsEqual(const CGraphVector& other, bool compare_index) const
{
    if (compare_index && index_ != other.index_)
        return false;
    if (real_data_ == other.real_data_ && complex_data_ == other.complex_data_)
        return true;
    if (length_ != other.length_ || IsComplex() != other.IsComplex())
        return false;
    return same_points(real_data_, complex_data_, other.real_data_, other.complex_data_, length_);
}

bool CGraphVector::HasSameData(const ScriptVector& record) const
{
    if (record.real_data == real_data_ && record.complex_data == complex_data_)
        return true;
    if (record.length != length_ || (record.complex_data != nullptr) != IsComplex())
        return false;
    return same_points(real_data_, complex_data_, record.real_data, record.complex_data, length_);
}

bool CGraphVector::IsCompatible(const CGraphVector& other, bool match_names) const
{
    if (!record_ || !other.record_ || !UnitsSame(GetUnits(), other.GetUnits()))
        return false;
    return !match_names || same_data_names(data_name_, other.data_name_);
}

// ---------------------------------------------------------------------------
// Names, units and source text

void CGraphVector::SetName(const std::string& name, bool rename_record)
{
    name_ = name;
    if (rename_record)
        record_->name = name;
}

const script::ScriptUnits* CGraphVector::GetUnits() const
{
    return record_ ? record_->units.get() : nullptr;
}

std::string CGraphVector::GetUnitsText() const
{
    return script::vec_get_units_text(record_);
}

std::string CGraphVector::GetSourceText() const
{
    if (!record_)
        return {};
    std::vector<std::string> lines = SplitSourceLines(record_->source_text);
    return lines.empty() ? std::string() : lines.back();
}

int CGraphVector::GetSourceLineCount() const
{
    return record_ ? static_cast<int>(SplitSourceLines(record_->source_text).size()) : 0;
}

std::string CGraphVector::GetSourceLine(int n) const
{
    if (!record_ || n < 0)
        return {};
    std::vector<std::string> lines = SplitSourceLines(record_->source_text);
    return static_cast<std::size_t>(n) < lines.size() ? lines[static_cast<std::size_t>(n)] : std::string();
}

// ---------------------------------------------------------------------------
// Values

bool CGraphVector::IsLogSweep() const
{
    if (log_spaced_)
        return true;
    const std::int32_t n = PointCount();
    if (complex_ || n < 3 || !UnitsAreHertz(GetUnits()))
        return false;
    const double* data = real_data_->data();
    const double ratio = data[1] / data[0];
    if (!(data[0] > 0) || !(ratio > 1) || !steps_grow(n, [data](std::int32_t i) { return data[i]; }))
        return false;
    // The steps of a sweep by decades or octaves grow by one ratio, however
    // few digits the source printed; others that grow (a quadratic run) do
    // not keep one.
    constexpr double kRatioTolerance = 1e-4;
    for (std::int32_t i = 2; i < n; ++i)
        if (!(std::fabs(data[i] / data[i - 1] - ratio) <= kRatioTolerance * ratio))
            return false;
    return true;
}

double CGraphVector::GetValueAt(int i) const
{
    if (i < 0 || i >= PointCount())
        return 0;
    const std::size_t at = static_cast<std::size_t>(i);
    return complex_ ? (*complex_data_)[at].real() : (*real_data_)[at];
}

double CGraphVector::GetImaginary(int i) const
{
    if (!complex_ || i < 0 || i >= PointCount())
        return 0;
    return (*complex_data_)[static_cast<std::size_t>(i)].imag();
}

double CGraphVector::GetRealMin() const
{
    double low = DBL_MAX;
    for (std::int32_t i = 0, n = PointCount(); i < n; ++i)
        low = std::min(low, GetValueAt(i));
    return low;
}

double CGraphVector::GetRealMax() const
{
    double high = -DBL_MAX;
    for (std::int32_t i = 0, n = PointCount(); i < n; ++i)
        high = std::max(high, GetValueAt(i));
    return high;
}

double CGraphVector::GetMean() const
{
    const std::int32_t n = PointCount();
    if (n == 0)
        return 0;
    double sum = 0;
    for (std::int32_t i = 0; i < n; ++i)
        sum += GetValueAt(i);
    return sum / n;
}

int CGraphVector::CountInRange(double low, double high) const
{
    int count = 0;
    for (std::int32_t i = 0, n = PointCount(); i < n; ++i) {
        const double v = GetValueAt(i);
        if (v >= low)
            ++count;
        if (v > high)
            break;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Exchanges between two traces

void CGraphVector::SwapShape(CGraphVector& other)
{
    std::swap(name_, other.name_);
    std::swap(data_name_, other.data_name_);
    std::swap(complex_, other.complex_);
    std::swap(real_data_, other.real_data_);
    std::swap(complex_data_, other.complex_data_);
    std::swap(copied_, other.copied_);
    std::swap(extrema_, other.extrema_);
    std::swap(extrema_of_, other.extrema_of_);
    // Only part of the shape goes with the points: the next refresh finds it
    // again for both.
    limits_scanned_ = other.limits_scanned_ = false;
    std::swap(length_, other.length_);
    std::swap(minimum_, other.minimum_);
    std::swap(maximum_, other.maximum_);
    std::swap(log_spaced_, other.log_spaced_);
    std::swap(non_positive_, other.non_positive_);
    std::swap(increasing_, other.increasing_);
    std::swap(index_, other.index_);
}

void CGraphVector::SwapContents(CGraphVector& other)
{
    SwapShape(other);
    ScriptVector& a = *record_;
    ScriptVector& b = *other.record_;
    std::swap(a.name, b.name);
    std::swap(a.flags, b.flags);
    std::swap(a.real_data, b.real_data);
    std::swap(a.complex_data, b.complex_data);
    std::swap(a.length, b.length);
    std::swap(a.units, b.units);
}

void CGraphVector::SwapLinks(CGraphVector& other)
{
    SwapShape(other);
    std::swap(record_, other.record_);
    std::swap(own_record_, other.own_record_);
}

// ---------------------------------------------------------------------------
// Archive

void CGraphVector::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        Store(ar);
    else
        Load(ar);
}

void CGraphVector::Store(platform::Archive& ar) const
{
    const std::int32_t n = PointCount();
    ar << n;
    ar.writeBool(complex_);
    StoreValues(ar, n);
    ar << name_ << data_name_ << minimum_ << maximum_;
    ar.writeBool(log_spaced_);
    ar.writeBool(non_positive_);
    if (ArchiveFileVersion(ar) >= 2)
        ar.writeBool(increasing_);
    ar << static_cast<std::int32_t>(index_);
    WriteUnitsObject(ar, GetUnits());
    const std::string& text = record_->source_text;
    ar << static_cast<std::int32_t>(text.size());
    if (!text.empty())
        ar.write(text.c_str(), text.size() + 1);
}

void CGraphVector::Load(platform::Archive& ar)
{
    LoadValues(ar);
    name_ = ar.readString();
    data_name_ = ar.readString();
    ar >> minimum_ >> maximum_;
    log_spaced_ = ar.readBool();
    non_positive_ = ar.readBool();
    increasing_ = ArchiveFileVersion(ar) >= 2 && ar.readBool();
    std::int32_t index = 0;
    ar >> index;
    index_ = index;
    record_->units = ReadUnitsObject(ar);
    units_text_.clear();
    FillUnitsText();
    LoadSourceText(ar);
    if (complex_)
        ComputeLimits();
    else
        non_monotonic_ = runs_both_ways(*this);
}

// The values as little-endian doubles, real and imaginary parts in turn: on
// a little-endian machine the buffers' bytes themselves (a complex value is
// its two parts in that order).
void CGraphVector::StoreValues(platform::Archive& ar, std::int32_t n) const
{
    const std::size_t count = static_cast<std::size_t>(n) * (complex_ ? 2 : 1);
    if (count == 0)
        return;
    const double* values = complex_ ? reinterpret_cast<const double*>(complex_data_->data()) : real_data_->data();
    if constexpr (std::endian::native == std::endian::little) {
        ar.write(values, count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i)
            ar << values[i];
    }
}

void CGraphVector::ReadDoubles(platform::Archive& ar, double* values, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        ar.readExact(values, count * sizeof(double));
    } else {
        for (std::size_t i = 0; i < count; ++i)
            ar >> values[i];
    }
}

void CGraphVector::LoadValues(platform::Archive& ar)
{
    std::int32_t length = 0;
    ar >> length;
    complex_ = ar.readBool();
    if (length < 0)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "negative vector length");
    RequireBytes(ar, static_cast<std::uint64_t>(length) * (complex_ ? 16 : 8), "vector values");
    real_data_.reset();
    complex_data_.reset();
    copied_ = false;
    limits_scanned_ = false;
    if (complex_) {
        auto data = new_buffer<script::ComplexData>(length);
        ReadDoubles(ar, reinterpret_cast<double*>(data->data()), data->size() * 2);
        complex_data_ = std::move(data);
    } else {
        auto data = new_buffer<script::RealData>(length);
        ReadDoubles(ar, data->data(), data->size());
        real_data_ = std::move(data);
    }
    length_ = length;
}

void CGraphVector::LoadSourceText(platform::Archive& ar)
{
    std::int32_t n = 0;
    ar >> n;
    if (n < 0)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "negative source text length");
    if (n == 0)
        return;
    RequireBytes(ar, static_cast<std::uint64_t>(n) + 1, "source text");
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    ar.readExact(text.data(), text.size());
    // The stored text ends at its first zero byte, at the latest at its length.
    text.resize(std::min(text.find('\0'), static_cast<std::size_t>(n)));
    record_->source_text = std::move(text);
}

} // namespace graph
