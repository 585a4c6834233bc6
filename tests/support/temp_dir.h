// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes out of scope.
#ifndef RPS_TESTS_TEMP_DIR_H
#define RPS_TESTS_TEMP_DIR_H

#include <map>
#include <string>

namespace rpstest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// What `descriptor` yields until its end, or, for a non-blocking one, until
// it holds nothing more; closes it. Empty for -1.
std::string readAndClose(int descriptor);

// Every file in a folder, by name, with its content.
using Files = std::map<std::string, std::string>;
Files filesIn(const std::string& folder);

// The length of the first `lines` lines of `text`.
std::size_t lengthOfLines(const std::string& text, std::size_t lines);

}  // namespace rpstest

#endif
