// Result arrays built from a function of the index: each value is written
// once, straight into its place, and the array is never filled with zeros
// first (std::vector's count constructor zeroes what the kernels would
// overwrite at once, a second pass over memory for every result).
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "script/script.h"

namespace script {

// A random-access iterator over value_at(0), value_at(1), ...; an array made
// from a pair of them takes each value once.
template <class ValueAt>
class GeneratedValues {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_cvref_t<std::invoke_result_t<const ValueAt&, std::size_t>>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;

    GeneratedValues(const ValueAt& value_at, std::size_t index) : value_at_(&value_at), index_(index) {}
    value_type operator*() const { return (*value_at_)(index_); }
    value_type operator[](difference_type n) const { return (*value_at_)(index_ + static_cast<std::size_t>(n)); }
    GeneratedValues& operator++()
    {
        ++index_;
        return *this;
    }
    GeneratedValues operator++(int)
    {
        GeneratedValues before = *this;
        ++index_;
        return before;
    }
    GeneratedValues& operator--()
    {
        --index_;
        return *this;
    }
    GeneratedValues& operator+=(difference_type n)
    {
        index_ += static_cast<std::size_t>(n);
        return *this;
    }
    GeneratedValues operator+(difference_type n) const
    {
        return GeneratedValues(*value_at_, index_ + static_cast<std::size_t>(n));
    }
    difference_type operator-(const GeneratedValues& other) const
    {
        return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
    }
    bool operator==(const GeneratedValues& other) const { return index_ == other.index_; }

private:
    const ValueAt* value_at_;
    std::size_t index_;
};

// The array of value_at(0) ... value_at(n - 1); running out of memory is the
// interpreter's out-of-memory condition.
template <class Data, class ValueAt>
std::shared_ptr<Data> generated_data(int n, const ValueAt& value_at)
{
    const std::size_t count = static_cast<std::size_t>(n < 0 ? 0 : n);
    const GeneratedValues<ValueAt> first(value_at, 0);
    try {
        return std::make_shared<Data>(first, first + static_cast<std::ptrdiff_t>(count));
    } catch (const std::bad_alloc&) {
        throw ScriptNoMemory{count * sizeof(typename Data::value_type)};
    } catch (const std::length_error&) {
        throw ScriptNoMemory{count * sizeof(typename Data::value_type)};
    }
}

// Real data of n values, value k being value_at(k).
template <class ValueAt>
DataArray make_real_from(int n, const ValueAt& value_at)
{
    DataArray d;
    d.re = generated_data<RealData>(n, value_at);
    d.type = DataKind::Real;
    d.length = static_cast<int>(d.re->size());
    return d;
}

// Complex data of n values, value k being value_at(k).
template <class ValueAt>
DataArray make_complex_from(int n, const ValueAt& value_at)
{
    DataArray d;
    d.cx = generated_data<ComplexData>(n, value_at);
    d.type = DataKind::Complex;
    d.length = static_cast<int>(d.cx->size());
    return d;
}

} // namespace script
