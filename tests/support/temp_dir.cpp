#include "temp_dir.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace rpstest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rps-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string readAndClose(int descriptor) {
    std::string content;
    char buffer[4096];
    for (ssize_t n; descriptor >= 0 && (n = read(descriptor, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(n));
    }
    if (descriptor >= 0) close(descriptor);
    return content;
}

Files filesIn(const std::string& folder) {
    Files files;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return files;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            files[name] = readFile(folder + "/" + name);
        }
    }
    closedir(directory);
    return files;
}

std::size_t lengthOfLines(const std::string& text, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        end = text.find('\n', end) + 1;
    }
    return end;
}

}  // namespace rpstest
