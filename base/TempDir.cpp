/*
 * Makes a uniquely named folder and deletes it, contents included, when its owning object is
 * destroyed.
 */
#include "base/TempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace base {

std::filesystem::path MakeTempDir(std::string_view tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("grubtide-" + std::string(tag) + "-XXXXXX"))
            .string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder \"" + pattern +
                                 "\": " + std::strerror(errno));
    }
    return pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace base
