// probe.cpp — a program that reports what it was started with, for the process tests.
// Writes to the file named by QUORL_PROBE_OUT, each entry ended by a zero byte: its current
// folder, its open descriptors ("0,1,2"), then every argument it received, argv[0] first.
// QUORL_PROBE_SLEEP_MS makes it wait before it ends; QUORL_PROBE_EXIT is its exit status.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace {

// The descriptors open in this process, listed before anything else is opened.
std::string OpenDescriptors() {
    std::set<int> found;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return "?";
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) found.insert(fd);
    }
    closedir(folder);
    std::string text;
    for (int fd : found) {
        if (!text.empty()) text += ',';
        text += std::to_string(fd);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string descriptors = OpenDescriptors();
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    if (const char* out = std::getenv("QUORL_PROBE_OUT")) {
        if (std::FILE* file = std::fopen(out, "wb")) {
            std::fwrite(cwd, 1, std::string(cwd).size() + 1, file);
            std::fwrite(descriptors.c_str(), 1, descriptors.size() + 1, file);
            for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, file);
            std::fclose(file);
        }
    }
    if (const char* sleep = std::getenv("QUORL_PROBE_SLEEP_MS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    }
    const char* status = std::getenv("QUORL_PROBE_EXIT");
    return status != nullptr ? std::atoi(status) : 0;
}
