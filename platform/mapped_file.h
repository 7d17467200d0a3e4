// SPDX-License-Identifier: MIT
#pragma once
// A whole file mapped read-only into memory: its pages are read from the
// disk only when touched, so a large font whose few glyphs are wanted costs
// what those glyphs cost, not the file's size.
#include <cstddef>
#include <filesystem>

namespace velk::platform {

class MappedFile {
public:
    MappedFile() = default;
    // Nothing mapped (empty()) when the file cannot be opened or is empty.
    explicit MappedFile(const std::filesystem::path& file);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool empty() const { return data_ == nullptr; }
    const void* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void release();
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::filesystem::path path_;
};

}  // namespace velk::platform
