// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes out of scope.
#ifndef RPS_TESTS_TEMP_DIR_H
#define RPS_TESTS_TEMP_DIR_H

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

}  // namespace rpstest

#endif
