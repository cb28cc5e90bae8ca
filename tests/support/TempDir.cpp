/*
 * Makes a uniquely named directory for a test and deletes it again, and reads and writes whole
 * files as raw bytes.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kt {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kobal-test-XXXXXX").string();
    // Replaces the six X characters in place, so afterwards the string holds the real directory
    // name.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    // The error_code overloads keep filesystem failures from throwing out of the destructor.
    std::error_code ec;
    // Tests may have made parts read-only; give write access back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the increment, which is what descends into a directory.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace kt
