// Raw data files: the writer, the reader, the load and write commands and
// the dimension lists written into them.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/huge_pages.h"
#include "platform/paths.h"
#include "script/script.h"
#include "script/script_generated_data.h"

namespace script {

void plot_counter_advance();
void io_reset();

static_assert(std::endian::native == std::endian::little, "raw files hold little-endian doubles");

std::string dims_format(const int* sizes, int count)
{
    std::string buf;
    if (!sizes || count < 1)
        return buf;
    for (int i = 0; i < count; ++i) {
        buf += std::to_string(sizes[i]);
        if (i + 1 < count)
            buf += ",";
    }
    return buf;
}

int dims_parse(const char* text, int* sizes, int* count)
{
    if (!sizes || !count)
        return 1;
    *count = 0;
    if (!text)
        return 0;
    const char* p = text;
    auto skip = [&]() {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
    };
    skip();
    bool bracketed = false;
    if (*p == '[') {
        bracketed = true;
        ++p;
        skip();
    }
    enum { SIZE, SEP, BRACKET } state = SIZE;
    char sep = 0;
    int n = 0;
    bool finished = false;
    while (*p && !finished) {
        switch (state) {
        case SIZE:
            if (n >= MAXDIMS) {
                script_fprintf(Stream::Err, "Error: maximum of %d dimensions allowed.\n", MAXDIMS);
                *count = 0;
                return 1;
            }
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                long v = 0;
                while (std::isdigit(static_cast<unsigned char>(*p))) {
                    if (v < 100000000L)
                        v = v * 10 + (*p - '0');
                    ++p;
                }
                sizes[n++] = static_cast<int>(v);
            } else {
                sizes[n++] = 0;
            }
            state = SEP;
            break;
        case SEP:
            if (!sep)
                sep = *p;
            if (*p == ',' && sep == ',') {
                ++p;
                state = SIZE;
            } else if (*p == ']' && sep == ']') {
                ++p;
                state = BRACKET;
            } else {
                *count = 0;
                return 1;
            }
            break;
        case BRACKET:
            if (*p == '[') {
                ++p;
                state = SIZE;
            } else {
                finished = true;
            }
            break;
        }
        skip();
    }
    if (finished) {
        if (bracketed) {
            *count = n;
            return 0;
        }
        *count = 0;
        return 1;
    }
    if (!bracketed) {
        // A trailing separator adds nothing.
        *count = n;
        return 0;
    }
    if (state == BRACKET) {
        *count = n;
        return 0;
    }
    *count = 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

std::string base_name(const ScriptVector* v, const ScriptPlot* pl)
{
    std::string n = v->name;
    std::size_t dot = n.find('.');
    if (dot != std::string::npos && pl && text_eq_nocase(n.substr(0, dot), pl->name))
        n = n.substr(dot + 1);
    text_lower(n);
    std::size_t a = n.find_first_not_of(" \t");
    std::size_t b = n.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : n.substr(a, b - a + 1);
}

// A new file is written beside the old one (in temp) and renamed over it
// once complete, so that a failed write leaves the old file as it was; an
// appended file is written in place. Null when neither can be opened.
std::FILE* open_raw_output(const std::string& path, bool append, std::string& temp)
{
    if (append)
        return std::fopen(path.c_str(), "ab");
    temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(temp.c_str());
    }
    return f;
}

void move_default_scale_first(ScriptPlot* plot)
{
    if (!plot->default_scale || plot->vectors == plot->default_scale)
        return;
    ScriptVector* prev = plot->vectors;
    while (prev && prev->next != plot->default_scale)
        prev = prev->next;
    if (prev) {
        prev->next = plot->default_scale->next;
        plot->default_scale->next = plot->vectors;
        plot->vectors = plot->default_scale;
    }
}

// The counts a raw file's header gives for a plot.
struct RawShape {
    int nvars = 0;
    int length = 0;
    bool is_complex = false;
    const ScriptVector* longest = nullptr;
};

// Measures the plot; a vector without dimensions gets its length as its one
// dimension.
RawShape measure_plot(ScriptPlot* plot)
{
    RawShape shape;
    for (ScriptVector* v = plot->vectors; v; v = v->next) {
        ++shape.nvars;
        if (v->num_dims < 2) {
            v->num_dims = 1;
            v->dims[0] = v->length;
        }
        if (v->length > shape.length || !shape.longest) {
            shape.length = std::max(shape.length, v->length);
            if (!shape.longest || v->length > shape.longest->length)
                shape.longest = v;
        }
        if (v->flags & VEC_COMPLEX)
            shape.is_complex = true;
    }
    return shape;
}

void write_raw_header(std::FILE* f, const ScriptPlot* plot, const RawShape& shape, bool padded)
{
    std::fprintf(f, "Title: %s\n", plot->title.c_str());
    std::fprintf(f, "Date: %s\n", plot->date.c_str());
    std::fprintf(f, "Plotname: %s\n", plot->type_name.c_str());
    std::fprintf(f, "Flags: %s%s\n", shape.is_complex ? "complex" : "real", padded ? "" : " unpadded");
    std::fprintf(f, "No. Variables: %d\n", shape.nvars);
    std::fprintf(f, "No. Points: %d\n", shape.length);
    if (shape.longest && shape.longest->num_dims > 1)
        std::fprintf(f, "Dimensions: %s\n", dims_format(shape.longest->dims, shape.longest->num_dims).c_str());
    for (const auto& c : plot->commands)
        std::fprintf(f, "Command: %s\n", c.c_str());
    for (ShellVariable* o = plot->options; o; o = o->next) {
        if (o->kind == CP_BOOL) {
            std::fprintf(f, "Option: %s\n", o->name.c_str());
            continue;
        }
        std::fprintf(f, "Option: %s = ", o->name.c_str());
        std::string w = words_join(cp_varwl(o));
        if (o->kind == CP_LIST)
            std::fprintf(f, "( %s )", w.c_str());
        else
            std::fputs(w.c_str(), f);
        std::fputc('\n', f);
    }
}

// The Variables: block; a vector whose dimensions differ from the longest
// one's gives its own.
void write_variable_lines(std::FILE* f, const ScriptPlot* plot, const ScriptVector* longest)
{
    std::fputs("Variables:\n", f);
    int idx = 0;
    for (ScriptVector* v = plot->vectors; v; v = v->next, ++idx) {
        const char* tn = vector_type_name(v->type);
        std::fprintf(f, "\t%d\t%s\t%s", idx, v->name.c_str(), tn ? tn : "");
        std::string u = vec_units_raw_text(v);
        if (!u.empty())
            std::fputs(u.c_str(), f);
        if (v->flags & VEC_MIN_GIVEN)
            std::fprintf(f, " min=%e", v->min_value);
        if (v->flags & VEC_MAX_GIVEN)
            std::fprintf(f, " max=%e", v->max_value);
        if (v->color)
            std::fprintf(f, " color=%s", v->color->c_str());
        if (v->grid_type)
            std::fprintf(f, " grid=%d", v->grid_type);
        if (v->plot_type)
            std::fprintf(f, " plot=%d", v->plot_type);
        bool differ = longest && v->num_dims != longest->num_dims;
        if (longest && !differ)
            for (int k = 0; k < v->num_dims; ++k)
                if (v->dims[k] != longest->dims[k])
                    differ = true;
        if (differ)
            std::fprintf(f, " dims=%s", dims_format(v->dims, v->num_dims).c_str());
        std::fputc('\n', f);
    }
}

void write_binary_values(std::FILE* f, const ScriptPlot* plot, const RawShape& shape, bool padded)
{
    std::fputs("Binary:\n", f);
    std::vector<double> row;
    for (int i = 0; i < shape.length; ++i) {
        row.clear();
        for (ScriptVector* v = plot->vectors; v; v = v->next) {
            bool have = i < v->length && v->type != VectorType::String && v->has_data();
            if (!have && !padded)
                continue;
            if (!shape.is_complex) {
                row.push_back(have ? v->realpart(i) : 0.0);
            } else if (have && v->complex_data) {
                row.push_back(v->cx()[i].real());
                row.push_back(v->cx()[i].imag());
            } else {
                row.push_back(have ? v->realpart(i) : 0.0);
                row.push_back(0.0);
            }
        }
        std::fwrite(row.data(), sizeof(double), row.size(), f);
    }
}

// One value of a point in the Values: block.
void write_text_value(std::FILE* f, const ScriptVector* v, int i, bool is_complex, bool padded, int prec)
{
    if (i < v->length && v->has_data() && v->type != VectorType::String) {
        if (!is_complex)
            std::fprintf(f, "\t%.*e\n", prec, v->realpart(i));
        else if (v->complex_data)
            std::fprintf(f, "\t%.*e,%.*e\n", prec, v->cx()[i].real(), prec, v->cx()[i].imag());
        else
            std::fprintf(f, "\t%.*e,0.0\n", prec, v->realpart(i));
    } else if (v->type == VectorType::String) {
        std::string sv;
        if (cp_getvar_string(v->name, sv))
            std::fprintf(f, "\t%s\n", sv.c_str());
    } else if (padded) {
        if (!is_complex)
            std::fprintf(f, "\t%.*e\n", prec, 0.0);
        else
            std::fprintf(f, "\t%.*e,%.*e\n", prec, 0.0, prec, 0.0);
    }
}

void write_text_values(std::FILE* f, const ScriptPlot* plot, const RawShape& shape, bool padded)
{
    int prec = settings().rawfileprec;
    if (prec < 0)
        prec = 15;
    if (prec > 30)
        prec = 30;
    std::fputs("Values:\n", f);
    for (int i = 0; i < shape.length; ++i) {
        std::fprintf(f, " %d", i);
        for (ScriptVector* v = plot->vectors; v; v = v->next)
            write_text_value(f, v, i, shape.is_complex, padded, prec);
        std::fputc('\n', f);
    }
}

// Flushes and closes the file and puts a new one in place; false (with the
// message) when any step failed, the errno of the first failed step naming
// the fault.
bool finish_raw_output(std::FILE* f, const std::string& path, const std::string& temp)
{
    int failure = std::ferror(f) ? (errno ? errno : EIO) : 0;
    auto note = [&failure](bool failed) {
        if (failed && failure == 0)
            failure = errno ? errno : EIO;
    };
    note(std::fflush(f) != 0 || fsync(fileno(f)) != 0);
    note(std::fclose(f) != 0);
    if (failure == 0 && !temp.empty()) {
        struct stat old_st {};
        // Keep the permissions of a file that is replaced.
        if (::stat(path.c_str(), &old_st) == 0)
            ::chmod(temp.c_str(), old_st.st_mode & 07777);
        else
            ::chmod(temp.c_str(), 0644);
        note(std::rename(temp.c_str(), path.c_str()) != 0);
    }
    const bool ok = failure == 0;
    if (!ok) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        script_fprintf(Stream::Err, "Error: can't write %s: %s.\n", path.c_str(), file_problem_text(failure).c_str());
    }
    return ok;
}

} // namespace

bool raw_write(const std::string& path, ScriptPlot* plot, bool append, bool binary)
{
    bool padded = !cp_getvar_bool("nopadding");
    if (!plot->vectors) {
        script_fprintf(Stream::Err, "Error: plot is empty, nothing written.\n");
        return false;
    }
    std::string temp;
    std::FILE* f = open_raw_output(path, append, temp);
    if (!f) {
        script_fprintf(Stream::Err, "Error: can't write %s: %s.\n", path.c_str(), file_problem_text(errno).c_str());
        return false;
    }
    move_default_scale_first(plot);
    const RawShape shape = measure_plot(plot);
    script_fprintf(Stream::Err, "Writing %s to file \"%s\"\n", plot->type_name.c_str(), path.c_str());
    write_raw_header(f, plot, shape, padded);
    write_variable_lines(f, plot, shape.longest);
    if (binary)
        write_binary_values(f, plot, shape, padded);
    else
        write_text_values(f, plot, shape, padded);
    return finish_raw_output(f, path, temp);
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// The raw file's bytes, read as the parse reaches them: a file is read into
// one block of its size, front to back, in pieces, and the pieces of a
// binary block go back to the system once its values are taken, so that a
// load holds about one piece of the file beside the vectors it makes rather
// than the whole file beside the whole vectors.
struct RawReader {
    std::string owned;
    const char* base = nullptr;
    std::size_t size = 0;   // the file's bytes
    std::size_t filled = 0; // the bytes of it read so far, from base on
    std::size_t pos = 0;
    char* block = nullptr;
    std::size_t block_size = 0;
    std::size_t released = 0; // the pages of block before it went back to the system
    bool not_regular = false; // open() met a device, a pipe or a folder

    RawReader() = default;
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;
    ~RawReader()
    {
        close_file();
        if (block)
            data_block_free(block, block_size);
    }

    // Opens the file for reading into a block of its size (read whole when
    // the block cannot be had). A device or a pipe, which could be read
    // without end, is refused (not_regular).
    bool open(const std::string& path)
    {
        const platform::RegularFile file = platform::openRegularFile(path);
        not_regular = file.notRegular;
        const int fd = file.fd;
        if (fd < 0)
            return false;
        const struct stat& st = file.info;
        if (st.st_size > 0) {
            const std::size_t want = static_cast<std::size_t>(st.st_size);
            try {
                block = static_cast<char*>(data_block_alloc(want));
                block_size = want;
            } catch (const std::bad_alloc&) {
                block = nullptr;
            }
            if (block) {
                fd_ = fd;
                base = block;
                size = want;
                return true;
            }
        }
        char buf[1 << 16];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            owned.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        base = owned.data();
        size = owned.size();
        filled = size;
        return true;
    }

    // Reads on until the bytes before end (or the whole file) are there, at
    // least a piece at a time. A file that turns out shorter than it was
    // ends where its bytes end.
    void need(std::size_t end)
    {
        end = std::min(end, size);
        while (filled < end && fd_ >= 0) {
            const std::size_t piece = std::min(std::max(end - filled, kPieceBytes), size - filled);
            const ssize_t n = ::read(fd_, block + filled, piece);
            if (n <= 0) {
                size = filled;
                close_file();
                break;
            }
            filled += static_cast<std::size_t>(n);
            if (filled == size)
                close_file();
        }
    }

    // Whether the byte at at is there (read on to it when it is not).
    bool has(std::size_t at)
    {
        if (at >= filled)
            need(at + 1);
        return at < filled;
    }

    // Gives the pages of the read block that lie wholly before offset back
    // to the system: a whole binary block is read once, front to back, so
    // what lies before the tile being read is never read again.
    void release_read_before(std::size_t offset)
    {
        if (!block)
            return;
        const std::size_t end = offset / platform::kHugePageBytes * platform::kHugePageBytes;
        if (end <= released)
            return;
        ::madvise(block + released, end - released, MADV_DONTNEED);
        released = end;
    }

    bool getline(std::string& line)
    {
        if (!has(pos))
            return false;
        const void* nl = nullptr;
        for (std::size_t searched = pos;;) {
            nl = std::memchr(base + searched, '\n', filled - searched);
            if (nl || filled >= size)
                break;
            searched = filled;
            need(filled + kPieceBytes);
        }
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : filled;
        line.assign(base + pos, std::min<std::size_t>(end - pos, 2047));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = nl ? end + 1 : filled;
        return true;
    }

    void skip_space()
    {
        while (has(pos) && std::isspace(static_cast<unsigned char>(base[pos])))
            ++pos;
    }

    bool word(std::string& w)
    {
        skip_space();
        if (!has(pos))
            return false;
        std::size_t s = pos;
        while (has(pos) && !std::isspace(static_cast<unsigned char>(base[pos])))
            ++pos;
        w.assign(base + s, pos - s);
        return true;
    }

    bool number(double& v)
    {
        skip_space();
        if (!has(pos))
            return false;
        // A number's text is far shorter than this; what lies beyond it is
        // not read for it.
        need(pos + kLongestNumber);
        const char* b = base + pos;
        const char* e = base + filled;
        if (*b == '+')
            ++b;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr == b)
            return false;
        pos = static_cast<std::size_t>(r.ptr - base);
        return true;
    }

    bool complex(cplx& c)
    {
        double re, im = 0;
        if (!number(re))
            return false;
        if (has(pos) && base[pos] == ',') {
            ++pos;
            if (!number(im))
                return false;
        } else {
            return false;
        }
        c = cplx(re, im);
        return true;
    }

    // Whether the bytes at pos begin a header line ("Title:", "Plotname:", ...).
    bool at_header_line()
    {
        static constexpr const char* kHeaderKeywords[] = {
            "title:",   "date:",   "plotname:",  "flags:",      "no. variables:", "no. points:",
            "command:", "option:", "variables:", "dimensions:", "values:",        "binary:"};
        const std::string_view rest = peek(pos, kLongestHeaderKeyword);
        for (const char* kw : kHeaderKeywords) {
            const std::size_t n = std::strlen(kw);
            if (rest.size() >= n && text_eq_nocase(rest.substr(0, n), kw))
                return true;
        }
        return false;
    }

    // Whether another row of values starts at pos: in a binary block
    // row_bytes more bytes that do not begin a header line, in text a number
    // (the row's index). pos does not move.
    bool another_row(bool binary, std::size_t row_bytes)
    {
        if (binary)
            return row_bytes > 0 && size - pos >= row_bytes && !at_header_line();
        const std::size_t at = pos;
        double index = 0;
        const bool row = number(index);
        pos = at;
        return row;
    }

private:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
    static constexpr std::size_t kLongestNumber = 512;
    static constexpr std::size_t kLongestHeaderKeyword = 16;

    // Up to count bytes from at: those read already, or, past them, read for
    // this look alone, so that asking whether a header line follows a
    // binary block does not read the block.
    std::string_view peek(std::size_t at, std::size_t count)
    {
        count = std::min(count, size - std::min(at, size));
        if (at + count <= filled || fd_ < 0)
            return at < filled ? std::string_view(base + at, std::min(count, filled - at)) : std::string_view();
        const ssize_t n = ::pread(fd_, peeked_, count, static_cast<off_t>(at));
        return std::string_view(peeked_, n > 0 ? static_cast<std::size_t>(n) : 0);
    }

    void close_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1; // the file, while bytes of it remain to be read
    char peeked_[kLongestHeaderKeyword] = {};
};

bool keyword(const std::string& line, const char* kw, std::string& rest)
{
    std::size_t n = std::strlen(kw);
    if (line.size() < n || !text_eq_nocase(std::string_view(line).substr(0, n), kw))
        return false;
    std::size_t p = n;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
        ++p;
    rest = line.substr(p);
    return true;
}

// Frees the vectors and options a plot holds.
void free_plot_contents(ScriptPlot* plot)
{
    ScriptVector* v = plot->vectors;
    while (v) {
        ScriptVector* n = v->next;
        delete v;
        v = n;
    }
    free_variable_chain(plot->options);
}

void free_plot_chain(ScriptPlot* last)
{
    while (last) {
        ScriptPlot* prev = last->next;
        free_plot_contents(last);
        delete last;
        last = prev;
    }
}

// A count from a header line: negative for a missing or negative number,
// at most INT_MAX.
int header_count(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || value < 0)
        return -1;
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

// The point count of a dimension list; past INT_MAX it stays there.
long long dims_points(const int* sizes, int count)
{
    long long points = count > 0 ? 1 : 0;
    for (int k = 0; k < count; ++k)
        points = std::min<long long>(points * std::max(sizes[k], 0), INT_MAX + 1LL);
    return points;
}

// A vector keeps the values that were read for it: at most its announced
// length and the whole points (rows) of its plot that were read. The
// announced length is only a hint; the arrays never grow here.
void hold_what_was_read(ScriptVector* v, int rows)
{
    const std::size_t held = v->real_data ? v->real_data->size() : v->complex_data ? v->complex_data->size() : 0;
    const int length =
        static_cast<int>(std::max(0LL, std::min<long long>({v->length, static_cast<long long>(held), rows})));
    if (v->real_data)
        v->real_data->resize(static_cast<std::size_t>(length));
    if (v->complex_data)
        v->complex_data->resize(static_cast<std::size_t>(length));
    if (length != v->length || v->num_dims < 1 || dims_points(v->dims, v->num_dims) != length) {
        v->num_dims = 1;
        std::fill(std::begin(v->dims), std::end(v->dims), 0);
        v->dims[0] = length;
    }
    v->length = length;
}

// One value of a vector from the values block; false at the end of the
// data or at a value that is not a number.
bool read_value(RawReader& rd, bool binary, bool real, cplx& value)
{
    if (binary) {
        const std::size_t n = real ? 1 : 2;
        rd.need(rd.pos + n * sizeof(double));
        if (rd.filled - rd.pos < n * sizeof(double))
            return false;
        double parts[2] = {0, 0};
        std::memcpy(parts, rd.base + rd.pos, n * sizeof(double));
        rd.pos += n * sizeof(double);
        value = cplx(parts[0], parts[1]);
        return true;
    }
    if (real) {
        double re = 0;
        if (!rd.number(re))
            return false;
        value = cplx(re, 0);
        return true;
    }
    return rd.complex(value);
}

// The vectors that hold every announced point take one more: a file may
// hold more points than its header announces (ngspice writes a few more
// with interpolated output), and they are read too.
void follow_extra_row(const std::vector<ScriptVector*>& vs, int row)
{
    for (ScriptVector* v : vs)
        if (v->length == row)
            ++v->length;
}

// The bytes of a binary row beyond the announced points: the values of the
// vectors that take the row, and in a padded block those of the others too.
std::size_t extra_row_bytes(const std::vector<ScriptVector*>& vs, int npoints, bool padded)
{
    std::size_t bytes = 0;
    for (const ScriptVector* v : vs)
        if (padded || v->length == npoints)
            bytes += (v->real_data ? 1u : 2u) * sizeof(double);
    return bytes;
}

// Reads the values block point by point, each vector's values appended as
// they come (so that the announced count never allocates), and the rows
// that follow the announced ones; the number of whole points read.
int read_value_rows(RawReader& rd, const std::vector<ScriptVector*>& vs, int npoints, bool binary, bool padded)
{
    const std::size_t extra_bytes = extra_row_bytes(vs, npoints, padded);
    int i = 0;
    for (; i < npoints || (i < INT_MAX && rd.another_row(binary, extra_bytes)); ++i) {
        if (i >= npoints)
            follow_extra_row(vs, i);
        const std::size_t row_start = rd.pos;
        double index = 0;
        if (!binary && !rd.number(index))
            return i; // the end of the values
        for (ScriptVector* v : vs) {
            const bool within = i < v->length;
            if (v->type == VectorType::String && within && !binary) {
                std::string w;
                if (!rd.word(w))
                    return i;
                cp_vset_string(v->name, w);
                v->flags = static_cast<std::uint16_t>(v->flags & ~VEC_PERMANENT);
                continue;
            }
            if (!within && !padded)
                continue;
            const bool real = v->real_data != nullptr;
            cplx value;
            if (!read_value(rd, binary, real, value)) {
                script_fprintf(Stream::Err, "Error: bad rawfile\n");
                if (binary)
                    rd.pos = rd.size; // the rest of a short binary block is not text
                return i;
            }
            if (!within)
                continue;
            if (real)
                v->real_data->push_back(value.real());
            else
                v->complex_data->push_back(value);
        }
        if (rd.pos == row_start)
            return i + 1; // a point that holds no values: the points after it hold none either
    }
    return i;
}

// The vectors of a plot being read, in variable order.
std::vector<ScriptVector*> vector_order(ScriptPlot* pl)
{
    std::vector<ScriptVector*> out;
    for (ScriptVector* v = pl->vectors; v; v = v->next)
        out.push_back(v);
    return out;
}

// What the header lines read so far say about the plot being read.
struct RawHeader {
    std::string title = "default title";
    std::string date;
    ScriptPlot* cur = nullptr; // last plot of this file; next points to the one before
    std::uint16_t flags = VEC_PERMANENT;
    bool padded = true;
    int npoints = 0;
    int nvars = 0;
    int pdims[MAXDIMS] = {};
    int pnd = 0;
    bool have_points = false;
};

// A Plotname: line starts a plot; the counts and flags start afresh.
void start_plot(RawHeader& h, const std::string& type_name)
{
    auto* p = new ScriptPlot();
    std::string tn = type_name;
    text_lower(tn);
    p->type_name = tn;
    p->title = h.title;
    p->date = h.date.empty() ? plot_date_now() : h.date;
    p->next = h.cur;
    h.cur = p;
    h.flags = VEC_PERMANENT;
    h.padded = true;
    h.npoints = h.nvars = 0;
    h.pnd = 0;
    h.have_points = false;
}

void read_flags(RawHeader& h, const std::string& rest)
{
    std::istringstream ws(rest);
    std::string w;
    while (ws >> w) {
        if (text_eq_nocase(w, "real"))
            h.flags |= VEC_REAL;
        else if (text_eq_nocase(w, "complex"))
            h.flags |= VEC_COMPLEX;
        else if (text_eq_nocase(w, "unpadded"))
            h.padded = false;
        else if (text_eq_nocase(w, "padded"))
            h.padded = true;
        else
            script_fprintf(Stream::Err, "Warning: unknown flag %s\n", w.c_str());
    }
}

void read_dimensions(RawHeader& h, const std::string& rest)
{
    if (!h.have_points) {
        script_fprintf(Stream::Err, "Error: misplaced Dimensions: line\n");
        return;
    }
    int d[MAXDIMS], n = 0;
    if (dims_parse(rest.c_str(), d, &n) != 0) {
        script_fprintf(Stream::Err, "Warning: syntax error in dimensions, ignored.\n");
        return;
    }
    if (dims_points(d, n) != h.npoints) {
        script_fprintf(Stream::Err, "Warning: dimensions inconsistent with no. of points, ignored.\n");
        return;
    }
    h.pnd = n;
    std::memcpy(h.pdims, d, sizeof d);
}

// The plot a Command: or Option: line belongs to; null (with a message)
// before the first Plotname: line.
ScriptPlot* plot_of_line(const RawHeader& h, const char* line_kind)
{
    if (!h.cur)
        script_fprintf(Stream::Err, "Error: misplaced %s line\n", line_kind);
    return h.cur;
}

void add_options(ScriptPlot* cur, const std::string& rest)
{
    Words w = cp_readwords(rest);
    bool ok = false;
    ShellVariable* v = (w.empty() || w[0].empty()) ? nullptr : parse_set_words(w, ok);
    if (!v || !ok)
        return;
    // Append (parse order is reversed).
    std::vector<ShellVariable*> list;
    for (ShellVariable* x = v; x; x = x->next)
        list.push_back(x);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)->next = nullptr;
        ShellVariable** tail = &cur->options;
        while (*tail)
            tail = &(*tail)->next;
        *tail = *it;
    }
}

// A word of a variable's Units: group; false when no group is open and the
// word does not open one.
bool read_units_word(const std::string& w, ScriptVector* v, int& unit_part)
{
    if (unit_part < 0) {
        if (w != "Units:")
            return false;
        unit_part = 0;
        if (!v->units)
            v->units = std::make_unique<ScriptUnits>();
        return true;
    }
    if (w == "op=")
        unit_part = 1;
    else if (w == "oparg=")
        unit_part = 2;
    else if (w == "num=")
        unit_part = 3;
    else if (w == "den=")
        unit_part = 4;
    else
        vec_units_add_raw_word(w, v, unit_part == 0 ? 5 : unit_part);
    return true;
}

// Own dimensions of a variable (dims=); a vector given them is marked by
// next_match pointing at itself until its length is settled.
void read_variable_dims(const std::string& val, ScriptVector* v, int npoints)
{
    int d2[MAXDIMS], n2 = 0;
    if (dims_parse(val.c_str(), d2, &n2) != 0) {
        script_fprintf(Stream::Err, "Warning: syntax error in dimensions, ignored.\n");
        return;
    }
    const long long prod = dims_points(d2, n2);
    if (prod > npoints)
        return;
    v->num_dims = n2;
    std::memcpy(v->dims, d2, sizeof d2);
    v->length = static_cast<int>(prod);
    v->next_match = v;
}

// A key=value word after a variable's type.
void read_variable_param(const std::string& w, ScriptVector* v, int npoints)
{
    std::size_t eq = w.find('=');
    std::string key = eq == std::string::npos ? w : w.substr(0, eq + 1);
    std::string val = eq == std::string::npos ? std::string() : w.substr(eq + 1);
    if (key == "min=" || key == "max=") {
        double d;
        std::size_t pp = 0;
        if (!numparse(val, pp, d, false)) {
            script_fprintf(Stream::Err, "Error: bad arg %s\n", w.c_str());
            return;
        }
        if (key == "min=") {
            v->min_value = d;
            v->flags |= VEC_MIN_GIVEN;
        } else {
            v->max_value = d;
            v->flags |= VEC_MAX_GIVEN;
        }
    } else if (key == "color=") {
        v->color = std::make_shared<const std::string>(val);
    } else if (key == "scale=") {
        v->source_text = "\x01scale=" + val; // resolved at the values
    } else if (key == "grid=") {
        v->grid_type = std::atoi(val.c_str());
    } else if (key == "plot=") {
        v->plot_type = std::atoi(val.c_str());
    } else if (key == "dims=") {
        read_variable_dims(val, v, npoints);
    } else {
        script_fprintf(Stream::Err, "Warning: bad var param %s\n", w.c_str());
    }
}

// Without a Units: group the units follow the vector's type.
void set_type_units(ScriptVector* v, VectorType type)
{
    static const char* const kTypeUnits[] = {nullptr, "seconds", "hertz", "volts", "amperes"};
    v->units = std::make_unique<ScriptUnits>();
    if (type >= VectorType::Time && type <= VectorType::Current)
        v->units->term().numerator.push_back(kTypeUnits[static_cast<int>(type)]);
    else if (type == VectorType::Power)
        v->units->term().numerator.push_back("watts");
}

// The vector a line of the Variables: block describes; null (with a
// message) for a line that names none.
ScriptVector* read_variable_line(const std::string& vl, const RawHeader& h)
{
    std::istringstream ws(vl);
    std::string idx, name, type;
    if (!(ws >> idx >> name >> type)) {
        script_fprintf(Stream::Err, "Error: bad var line %s\n", vl.c_str());
        return nullptr;
    }
    auto* v = new ScriptVector();
    VectorType code = vector_type_code(type);
    if (std::isdigit(static_cast<unsigned char>(name[0])) && vector_type_units(code))
        name = std::string(vector_type_units(code)) + "(" + name + ")";
    v->name = name;
    v->type = code;
    std::string w;
    int unit_part = -1;
    while (ws >> w)
        if (!read_units_word(w, v, unit_part))
            read_variable_param(w, v, h.npoints);
    v->flags |= h.flags;
    v->plot = h.cur;
    if (!v->units)
        set_type_units(v, code);
    if (v->next_match != v) {
        v->length = h.npoints;
        if (v->num_dims == 0) {
            v->num_dims = h.pnd;
            std::memcpy(v->dims, h.pdims, sizeof h.pdims);
        }
    }
    v->next_match = nullptr;
    if (h.flags & VEC_REAL)
        v->real_data = std::make_shared<RealData>();
    else
        v->complex_data = std::make_shared<ComplexData>();
    return v;
}

// The Variables: block: one vector per line, appended to the current plot.
// False when the load is aborted.
bool read_variables(RawReader& rd, RawHeader& h, const std::string& first_line)
{
    if (!h.cur) {
        script_fprintf(Stream::Err, "Error: no plot name given\n");
        return false;
    }
    if (h.npoints < 0 || h.nvars < 0 || h.nvars > 100000) {
        script_fprintf(Stream::Err, "Error: bad rawfile\n");
        return false;
    }
    if (h.pnd == 0) {
        h.pnd = 1;
        h.pdims[0] = h.npoints;
    }
    // Counts come from the file: the data arrays grow as values arrive,
    // so a huge announced count does not allocate up front.
    ScriptVector* last = h.cur->vectors;
    while (last && last->next)
        last = last->next;
    for (int k = 0; k < h.nvars; ++k) {
        std::string vl;
        const std::size_t line_start = rd.pos;
        if (k == 0 && !first_line.empty())
            vl = first_line;
        else if (!rd.getline(vl))
            break;
        std::string values_rest;
        if (keyword(vl, "values:", values_rest) || keyword(vl, "binary:", values_rest)) {
            // Fewer variables than announced: the values start here.
            script_fprintf(Stream::Err, "Warning: %d variables announced, %d listed.\n", h.nvars, k);
            rd.pos = line_start;
            break;
        }
        ScriptVector* v = read_variable_line(vl, h);
        if (!v)
            continue;
        if (last)
            last->next = v;
        else
            h.cur->vectors = v;
        last = v;
    }
    if (!h.cur->default_scale)
        h.cur->default_scale = h.cur->vectors;
    return true;
}

// The scale= names of the variables become the vectors they name.
void resolve_scales(ScriptPlot* cur, const std::vector<ScriptVector*>& vs)
{
    for (ScriptVector* v : vs) {
        if (!text_prefix("\x01scale=", v->source_text))
            continue;
        std::string sn = v->source_text.substr(7);
        v->source_text.clear();
        ScriptVector* s = nullptr;
        for (ScriptVector* w = cur->vectors; w; w = w->next)
            if (text_eq_nocase(w->name, sn))
                s = w;
        if (!s)
            script_fprintf(Stream::Err, "Error: no such vector %s\n", sn.c_str());
        v->scale = s;
    }
}

// Whether a binary block can be read in one sweep: every vector has every
// point in the plot's number kind, and the file holds them all.
bool binary_block_is_whole(const RawReader& rd, const std::vector<ScriptVector*>& vs, int npoints, bool real)
{
    for (ScriptVector* v : vs)
        if (v->length != npoints || v->type == VectorType::String || (v->real_data != nullptr) != real)
            return false;
    return !vs.empty() &&
           (real ? 1u : 2u) * vs.size() * static_cast<std::size_t>(npoints) * sizeof(double) <= rd.size - rd.pos;
}

// The rows of a whole binary block: the announced ones and those that follow
// them up to the next header line or the end of the file.
int binary_rows_there(RawReader& rd, const std::vector<ScriptVector*>& vs, int npoints)
{
    const std::size_t row_bytes = extra_row_bytes(vs, npoints, true);
    const std::size_t start = rd.pos;
    rd.pos += row_bytes * static_cast<std::size_t>(npoints);
    int rows = npoints;
    for (; rows < INT_MAX && rd.another_row(true, row_bytes); ++rows)
        rd.pos += row_bytes;
    rd.pos = start;
    return rows;
}

// Appends rows values of one column of a binary block to the array (its
// room reserved): each value stride bytes after the one before, read
// unaligned, and copied once into its place.
template <typename Data>
void append_column(Data& out, const char* at, std::size_t stride, std::size_t rows)
{
    using Value = typename Data::value_type;
    const auto value_at = [at, stride](std::size_t k) {
        Value value;
        std::memcpy(&value, at + k * stride, sizeof value);
        return value;
    };
    const GeneratedValues<decltype(value_at)> first(value_at, 0);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(rows));
}

// Reads a whole binary block straight from the file's bytes: the rows read
// (fewer when the file ends early), or -1 when the arrays cannot be had. The
// arrays grow into reserved room, so no value is written twice, and the
// block is taken in tiles of rows that stay in the cache while each vector
// takes its column of the tile.
int read_whole_binary(RawReader& rd, const std::vector<ScriptVector*>& vs, int npoints, bool real)
{
    const std::size_t per = real ? 1 : 2;
    const std::size_t stride = per * vs.size() * sizeof(double);
    const std::size_t points = static_cast<std::size_t>(npoints);
    const std::size_t need = stride * points;
    try {
        for (ScriptVector* v : vs) {
            if (real) {
                v->real_data->clear();
                v->real_data->reserve(points);
            } else {
                v->complex_data->clear();
                v->complex_data->reserve(points);
            }
        }
    } catch (const std::bad_alloc&) {
        report_no_memory(need);
        return -1;
    }
    constexpr std::size_t kTileRows = 512;
    const char* block = rd.base + rd.pos;
    std::size_t read = 0;
    while (read < points) {
        rd.need(rd.pos + (read + kTileRows) * stride);
        const std::size_t there = (rd.filled - rd.pos) / stride;
        const std::size_t rows = std::min({kTileRows, points - read, there - std::min(there, read)});
        if (rows == 0)
            break; // the file ended early
        const char* tile = block + read * stride;
        for (std::size_t k = 0; k < vs.size(); ++k) {
            const char* column = tile + k * per * sizeof(double);
            if (real)
                append_column(*vs[k]->real_data, column, stride, rows);
            else
                append_column(*vs[k]->complex_data, column, stride, rows);
        }
        read += rows;
        rd.release_read_before(rd.pos + read * stride);
    }
    rd.pos += std::min(read * stride, rd.size - rd.pos);
    return static_cast<int>(read);
}

// The Values: or Binary: block of the current plot; false when the load is
// aborted.
bool read_values(RawReader& rd, const RawHeader& h, bool binary)
{
    if (!h.cur) {
        script_fprintf(Stream::Err, "Error: no plot name given\n");
        return false;
    }
    std::vector<ScriptVector*> vs = vector_order(h.cur);
    resolve_scales(h.cur, vs);
    const bool real = (h.flags & VEC_REAL) != 0;
    int rows = h.npoints;
    if (binary && binary_block_is_whole(rd, vs, h.npoints, real)) {
        rows = binary_rows_there(rd, vs, h.npoints);
        for (ScriptVector* v : vs)
            v->length = rows;
        rows = read_whole_binary(rd, vs, rows, real);
        if (rows < 0)
            return false;
    } else if (!vs.empty()) {
        rows = read_value_rows(rd, vs, h.npoints, binary, h.padded);
    }
    if (rows < h.npoints && !vs.empty())
        script_fprintf(Stream::Err, "Warning: %d of the %d points announced were read.\n", rows, h.npoints);
    if (rows > h.npoints)
        script_fprintf(Stream::Err, "Warning: %d points were read, %d announced.\n", rows, h.npoints);
    for (ScriptVector* v : vs)
        hold_what_was_read(v, rows);
    if (!binary) {
        // The rest of the values line is consumed; header lines may follow.
        std::string dummy;
        rd.getline(dummy);
    }
    return true;
}

// One line of a raw file (with the block it opens); false when the load is
// aborted.
bool read_raw_line(RawReader& rd, RawHeader& h, const std::string& line)
{
    std::string rest;
    if (keyword(line, "title:", rest)) {
        h.title = rest;
    } else if (keyword(line, "date:", rest)) {
        h.date = rest;
    } else if (keyword(line, "plotname:", rest)) {
        start_plot(h, rest);
    } else if (keyword(line, "flags:", rest)) {
        read_flags(h, rest);
    } else if (keyword(line, "no. variables:", rest)) {
        h.nvars = header_count(rest);
    } else if (keyword(line, "no. points:", rest)) {
        h.npoints = header_count(rest);
        h.have_points = true;
    } else if (keyword(line, "dimensions:", rest)) {
        read_dimensions(h, rest);
    } else if (keyword(line, "command:", rest)) {
        // Recorded with the plot; text from a file is never run.
        if (ScriptPlot* cur = plot_of_line(h, "Command:"))
            cur->commands.push_back(rest);
    } else if (keyword(line, "option:", rest)) {
        if (ScriptPlot* cur = plot_of_line(h, "Option:"))
            add_options(cur, rest);
    } else if (keyword(line, "variables:", rest)) {
        return read_variables(rd, h, rest);
    } else if (keyword(line, "values:", rest) || keyword(line, "binary:", rest)) {
        return read_values(rd, h, text_prefix_nocase("binary:", line));
    } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
        script_fprintf(Stream::Err, "Error: strange line in rawfile -- load aborted\n");
        return false;
    }
    return true;
}

// A plot whose values never came (a file cut in its header) keeps vectors
// without values; the vectors of the last plot name the file they came from.
void settle_plots_read(ScriptPlot* last, const std::string& path)
{
    for (ScriptPlot* p = last; p; p = p->next) {
        bool emptied = false;
        for (ScriptVector* v = p->vectors; v; v = v->next) {
            const int announced = v->length;
            hold_what_was_read(v, INT_MAX);
            emptied = emptied || v->length < announced;
        }
        if (emptied)
            script_fprintf(Stream::Err, "Warning: the file ends before the values of %s; its vectors hold none.\n",
                           p->type_name.c_str());
    }
    for (ScriptPlot* p = last; p; p = p->next)
        for (ScriptVector* v = p->vectors; v; v = v->next)
            if (p == last)
                v->source_text = "load " + path;
}

} // namespace

ScriptPlot* raw_read(const std::string& path)
{
    RawReader rd;
    if (!rd.open(path)) {
        script_fprintf(Stream::Err, "Error: can't read %s: %s.\n", path.c_str(),
                       rd.not_regular ? "it is not a regular file" : file_problem_text(errno).c_str());
        return nullptr;
    }
    io_reset();
    control_push();
    struct Restore {
        ~Restore() { cp_popcontrol(); }
    } restore;
    RawHeader header;
    std::string line;
    while (rd.getline(line)) {
        if (!read_raw_line(rd, header, line)) {
            free_plot_chain(header.cur);
            return nullptr;
        }
    }
    settle_plots_read(header.cur, path);
    return header.cur;
}

bool load_raw_file(const std::string& given)
{
    std::string path = given;
    {
        std::ifstream probe(path);
        std::string folder = graph().project_folder();
        if (!probe && !folder.empty())
            path = folder + "/" + path;
    }
    console_printf("Loading raw data file (\"%s\") . . . \n", path.c_str());
    ScriptPlot* last = raw_read(path);
    console_printf(last ? "done.\n" : "no data read.\n");
    if (!last)
        return false;
    std::vector<ScriptPlot*> order;
    for (ScriptPlot* p = last; p; p = p->next)
        order.push_back(p);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        ScriptPlot* p = *it;
        p->next = nullptr;
        plot_install(p);
        p->saved = 1;
    }
    plot_counter_advance();
    return true;
}

void com_load(const Words& words)
{
    ScriptPlot* before = plot_cur();
    if (words.empty()) {
        load_raw_file(settings().rawfile);
        plot_cur_set(before);
        return;
    }
    std::string file;
    if (!expand_file_folder(text_unquote(words[0]), "load", file))
        return;
    if (!load_raw_file(file)) {
        script_fprintf(Stream::Err, "Error: unable to load %s\n", file.c_str());
        return;
    }
    if (words.size() == 1)
        return;
    ScriptPlot* loaded = plot_cur();
    setplot(words[1]);
    ScriptPlot* target = plot_cur();
    if (target == loaded) {
        script_fprintf(Stream::Err, "Warning: Failed to find plot %s\nPlot %s was made to hold vectors\n",
                       words[1].c_str(), loaded->name.c_str());
        plot_cur_set(before);
        return;
    }
    auto move = [&](ScriptVector* v) {
        for (ScriptVector* w = target->vectors; w; w = w->next)
            if (text_eq_nocase(w->name, v->name))
                w->flags = static_cast<std::uint16_t>(w->flags & ~VEC_PERMANENT);
        // unlink from loaded
        if (loaded->vectors == v)
            loaded->vectors = v->next;
        else
            for (ScriptVector* w = loaded->vectors; w; w = w->next)
                if (w->next == v) {
                    w->next = v->next;
                    break;
                }
        if (loaded->default_scale == v)
            loaded->default_scale = loaded->vectors;
        v->plot = target;
        v->next = target->vectors;
        target->vectors = v;
    };
    if (words.size() > 2) {
        for (std::size_t i = 2; i < words.size(); ++i) {
            ScriptVector* found = nullptr;
            for (ScriptVector* v = loaded->vectors; v; v = v->next)
                if (text_eq_nocase(v->name, words[i]))
                    found = v;
            if (!found)
                script_fprintf(Stream::Err, "Warning: vector %s not in %s\n", words[i].c_str(), file.c_str());
            else
                move(found);
        }
    } else {
        if (!loaded->vectors)
            script_fprintf(Stream::Err, "Warning: %s has no vectors to load\n", file.c_str());
        std::vector<ScriptVector*> all = vector_order(loaded);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            move(*it);
    }
    plot_cur_set(before);
    plot_destroy(loaded, false);
    plot_cur_set(before);
}

namespace {

// The file the write command names (the run's raw file when it names none),
// in the project folder unless a path is given; first is the index of the
// first vector word.
std::string write_target(const Words& words, std::size_t& first)
{
    std::string file = settings().rawfile;
    first = 0;
    if (!words.empty()) {
        first = 1;
        if (!expand_file_folder(text_unquote(words[0]), "write", file))
            return {};
    }
    std::string folder = graph().project_folder();
    if (!folder.empty() && file.find('\\') == std::string::npos && file.find('/') == std::string::npos)
        file = folder + "/" + file;
    return file;
}

// Whether the filetype variable asks for binary values.
bool binary_filetype()
{
    std::string ft;
    if (!cp_getvar_string("filetype", ft))
        return false;
    if (ft == "binary")
        return true;
    if (ft != "ascii" && ft != "oct")
        script_fprintf(Stream::Err, "Warning: strange file type %s\n", ft.c_str());
    return false;
}

// The vectors the expressions give; false (with a message for each) when
// one gives none. A file that lacks a vector asked for would be taken for
// the whole answer (and one with a variable but no values is no valid raw
// file), so a name that gives no vector writes nothing at all.
bool collect_vectors(const Words& exprs, std::vector<ScriptVector*>& collected)
{
    bool missing = false;
    for (const auto& e : exprs) {
        ParseNode* t = parse_expression_list(Words{e}, 0);
        TreeGuard guard{t};
        ScriptVector* v = t ? ft_evaluate(t) : nullptr;
        if (!v) {
            script_fprintf(Stream::Err, "Error: no such vector %s\n", e.c_str());
            missing = true;
        }
        for (; v; v = v->next_match)
            collected.push_back(v);
    }
    return !missing;
}

ScriptPlot* plot_of_vector(const ScriptVector* v)
{
    return v->plot ? v->plot : plot_cur();
}

// The plots of the vectors, each once, in the order first met.
std::vector<ScriptPlot*> plots_of(const std::vector<ScriptVector*>& collected)
{
    std::vector<ScriptPlot*> plots;
    for (ScriptVector* v : collected) {
        ScriptPlot* p = plot_of_vector(v);
        if (std::find(plots.begin(), plots.end(), p) == plots.end())
            plots.push_back(p);
    }
    return plots;
}

// The header of a plot to be written: its names, commands and options.
void copy_plot_header(const ScriptPlot* p, ScriptPlot& rec)
{
    rec.title = p->title;
    rec.date = p->date;
    rec.type_name = p->type_name;
    rec.name = p->name;
    rec.commands = p->commands;
    for (ShellVariable* o = p->options; o; o = o->next) {
        ShellVariable* c = copy_variable(o);
        ShellVariable** tail = &rec.options;
        while (*tail)
            tail = &(*tail)->next;
        *tail = c;
    }
}

// A copy of v named by its base name, held by rec.
ScriptVector* copy_for_record(const ScriptVector* v, const ScriptPlot* p, ScriptPlot& rec)
{
    ScriptVector* c = vec_copy(v);
    c->name = base_name(v, p);
    c->plot = &rec;
    return c;
}

// Copies of the plot's collected vectors (each base name once), then of
// its default scale and of the scales they use, each put in front.
std::deque<ScriptVector*> copies_to_write(ScriptPlot* p, const std::vector<ScriptVector*>& collected, ScriptPlot& rec)
{
    std::deque<ScriptVector*> copies;
    auto has = [&](const std::string& bn) {
        for (ScriptVector* c : copies)
            if (base_name(c, p) == bn)
                return true;
        return false;
    };
    for (ScriptVector* v : collected) {
        if (plot_of_vector(v) != p || has(base_name(v, p)))
            continue;
        ScriptVector* c = copy_for_record(v, p, rec);
        copies.push_back(c);
        if (p->default_scale && base_name(p->default_scale, p) == c->name)
            rec.default_scale = c;
    }
    if (!rec.default_scale && p->default_scale) {
        rec.default_scale = copy_for_record(p->default_scale, p, rec);
        copies.push_front(rec.default_scale);
    }
    bool added = true;
    while (added) {
        added = false;
        for (ScriptVector* c : copies) {
            if (c->scale && !has(base_name(c->scale, p))) {
                copies.push_front(copy_for_record(c->scale, p, rec));
                added = true;
                break;
            }
        }
    }
    return copies;
}

// Writes the collected vectors of one plot; append says whether the file is
// added to.
void write_plot_vectors(ScriptPlot* p, const std::vector<ScriptVector*>& collected, const std::string& file,
                        bool append, bool binary)
{
    if (!p->default_scale)
        p->default_scale = p->vectors;
    p->saved = 1;
    ScriptPlot rec;
    copy_plot_header(p, rec);
    // Keep list order as collected, scale first.
    std::deque<ScriptVector*> copies = copies_to_write(p, collected, rec);
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        (*it)->next = rec.vectors;
        rec.vectors = *it;
    }
    raw_write(file, &rec, append, binary);
    free_plot_contents(&rec);
}

} // namespace

void com_write(const Words& words)
{
    std::size_t first = 0;
    const std::string file = write_target(words, first);
    if (file.empty())
        return;
    const bool binary = binary_filetype();
    bool append = cp_getvar_bool("appendwrite");
    Words exprs(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
    if (exprs.empty())
        exprs.push_back("all");
    std::vector<ScriptVector*> collected;
    if (!collect_vectors(exprs, collected)) {
        script_fprintf(Stream::Err, "Error: nothing written to %s.\n", file.c_str());
        return;
    }
    for (ScriptPlot* p : plots_of(collected)) {
        write_plot_vectors(p, collected, file, append, binary);
        append = true;
    }
}

} // namespace script
