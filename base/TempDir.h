// Fresh temporary folders for tests, tools and benchmarks. Each is made by mkdtemp, so two live
// folders never collide, across threads and processes alike.
#pragma once

#include <filesystem>
#include <string_view>

namespace base {

// Makes a new, empty folder "grubtide-<tag>-XXXXXX" in the system's temporary folder and returns
// its path; the caller removes it. Throws std::runtime_error when it cannot be made.
[[nodiscard]] std::filesystem::path MakeTempDir(std::string_view tag);

// A folder from MakeTempDir, removed with everything in it when this goes.
class TempDir {
public:
    explicit TempDir(std::string_view tag = "test") : path_(MakeTempDir(tag)) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace base
