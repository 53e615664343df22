// scoped.h — helpers the test suites share: an environment variable and a temporary
// folder that are put back when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace testsupport {

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Put(name_, value);
    }
    ~ScopedEnv() { Put(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Put(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder under /tmp (a short name, so that mapped drive paths stay short), removed
// with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "qt") {
        std::string pattern = "/tmp/" + prefix + "XXXXXX";
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << pattern;
        path_ = made != nullptr ? made : "/tmp";
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace testsupport
