// Byte streams: what archives read from and write to. A stream is a memory
// buffer, a plain file or a stream inside a compound file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to n bytes; returns how many were read (fewer only at the end).
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    // Writes all n bytes or throws FileError.
    virtual void write(const void* buffer, std::size_t n) = 0;
    virtual std::uint64_t position() const = 0;
    virtual void seek(std::uint64_t pos) = 0;
    virtual std::uint64_t length() const = 0;
    virtual void setLength(std::uint64_t n) = 0;
    virtual void flush() {}
};

// A growable in-memory stream (the class library's memory file).
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    MemoryStream(const void* data, std::size_t n);

    std::size_t read(void* buffer, std::size_t n) override;
    void write(const void* buffer, std::size_t n) override;
    std::uint64_t position() const override { return pos_; }
    void seek(std::uint64_t pos) override;
    std::uint64_t length() const override { return data_.size(); }
    void setLength(std::uint64_t n) override;

    const std::vector<std::uint8_t>& data() const noexcept { return data_; }
    std::vector<std::uint8_t> takeData() noexcept
    {
        pos_ = 0;
        return std::move(data_);
    }

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// A plain file on disk, opened by native path.
class FileStream : public ByteStream {
public:
    enum class Mode { Read, ReadWrite, Create };
    // Throws FileError when the file cannot be opened.
    FileStream(const std::string& nativePath, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(void* buffer, std::size_t n) override;
    void write(const void* buffer, std::size_t n) override;
    std::uint64_t position() const override;
    void seek(std::uint64_t pos) override;
    std::uint64_t length() const override;
    void setLength(std::uint64_t n) override;
    void flush() override;
    const std::string& path() const noexcept { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Reads a whole native file; throws FileError.
std::vector<std::uint8_t> readWholeFile(const std::string& nativePath);
// Writes a whole native file through a temporary file renamed over the old
// one, so that a failed write leaves the old file. The new file keeps the
// old one's permissions; a symbolic link stays a link to the file written.
void writeWholeFileAtomic(const std::string& nativePath, const void* data, std::size_t n);

} // namespace platform
