// folderstore.cpp — the programs' printer store: one JSON file per printer in one folder.
//
// Files are replaced whole: the new text goes to a hidden temporary file in the same folder,
// is flushed to the disk and then renamed over the old file, so a reader (or a crash) only
// ever sees the old file or the new one. A file that cannot be read as a printer is reported
// once per store view and is never written over.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/internal.h"
#include "spooler/errors.h"
#include "spooler/files.h"
#include "spooler/storefile.h"
#include "spooler/store.h"
#include "winbase.h"

namespace platform::spooler {
namespace {

// Largest printer file read; a real one is a few kilobytes.
constexpr off_t kMaxPrinterFile = 16 * 1024 * 1024;
constexpr unsigned kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;
// The lock file that every use of the store holds, and the start of the temporary files'
// names (both hidden, so never taken for printers).
constexpr char kLockFile[] = ".lock";
constexpr char kTemporaryPrefix[] = ".tmp-";

// Flushes a folder's entries (a rename or unlink in it) to the disk.
void SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// The path itself when it exists, else the nearest folder above it that does.
std::string NearestExistingFolder(std::string path) {
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return ".";
        if (slash == 0) return "/";
        path.resize(slash);
    }
    return path;
}

// Removes temporary files that a writer killed before its rename left (the caller holds the lock).
void RemoveTemporaryFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Whether a folder entry is a printer file (temporary files are hidden, other files are not ours).
bool IsPrinterFileEntry(const char* name) {
    return name[0] != '.' && std::string_view(name).ends_with(kPrinterFileSuffix);
}

}  // namespace

// A view of $QUORL_HOME/printers (or the data folder QuorlHome() falls back to).
std::unique_ptr<PrinterStore> MakeFolderStore() { return std::make_unique<FolderStore>(QuorlHome() + "/printers"); }

// Tells the debug output and stderr, once per path in this view, why a file is not used.
void FolderStore::ReportOnce(const std::string& path, const std::string& reason) {
    if (!reported_.insert(path).second) return;
    DbgPrint("printer store: cannot use %s: %s\n", path.c_str(), reason.c_str());
    std::fprintf(stderr, "printer store: cannot use %s: %s\n", path.c_str(), reason.c_str());
}

// Whether the name is the built-in printer, which is there until it is removed.
bool FolderStore::IsBuiltInDefault(const std::u16string& name) {
    return name == kDefaultPrinterName && !ReadSettings().builtInRemoved;
}

// Holds the store's lock file exclusively; a store that cannot have one (no folder yet,
// or one that cannot be written) goes without.
Fd FolderStore::Hold() {
    const std::string file = folder_ + "/" + kLockFile;
    Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode));
    // A store without its folder has no lock file to read either.
    if (fd.get() < 0 && errno != ENOENT) fd = Fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Fd();
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return Fd();
    }
    return fd;
}

// Reads and parses a printer file; ERROR_INVALID_PRINTER_NAME when there is none. The
// open does not wait (a FIFO in the store has no writer), and only a regular file is read.
DWORD FolderStore::ReadFile(const std::string& path, PrinterRecord* out) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return ERROR_INVALID_PRINTER_NAME;
        ReportOnce(path, std::strerror(error));
        return ErrorFromErrno(error, ERROR_OPEN_FAILED);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ReportOnce(path, "not a regular file");
        return ERROR_INVALID_DATA;
    }
    if (st.st_size > kMaxPrinterFile) {
        ReportOnce(path, "larger than a printer file can be");
        return ERROR_INVALID_DATA;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ReportOnce(path, std::strerror(error));
            return ErrorFromErrno(error, ERROR_READ_FAULT);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    std::string reason;
    if (!PrinterFromJson(text, out, &reason)) {
        ReportOnce(path, reason);
        return ERROR_INVALID_DATA;
    }
    return ERROR_SUCCESS;
}

// Reads the printer file and checks that it holds that printer.
DWORD FolderStore::ReadPrinterFile(const std::string& path, const std::u16string& name, PrinterRecord* out) {
    PrinterRecord record;
    if (const DWORD status = ReadFile(path, &record); status != ERROR_SUCCESS) return status;
    if (record.name != name) {
        ReportOnce(path, "it holds a printer of another name (\"" + Utf16ToUtf8(record.name) + "\")");
        return ERROR_INVALID_DATA;
    }
    *out = std::move(record);
    return ERROR_SUCCESS;
}

// The printer's file, or the built-in printer of an empty store.
DWORD FolderStore::Load(const std::u16string& name, PrinterRecord* out) {
    const std::string file = PrinterFileName(name);
    if (file.empty()) return ERROR_INVALID_PRINTER_NAME;
    const DWORD status = ReadPrinterFile(folder_ + "/" + file, name, out);
    if (status == ERROR_INVALID_PRINTER_NAME && IsBuiltInDefault(name)) {
        *out = DefaultPrinter();
        return ERROR_SUCCESS;
    }
    return status;
}

// Every readable printer file and the built-in printer (unless removed or stored), by name.
std::vector<PrinterRecord> FolderStore::List() {
    std::vector<PrinterRecord> records;
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder_.c_str()); dir != nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
            if (IsPrinterFileEntry(entry->d_name)) files.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    for (const std::string& file : files) {
        std::u16string name;
        if (!PrinterNameFromFile(file, &name)) {
            ReportOnce(folder_ + "/" + file, "its name does not stand for a printer name");
            continue;
        }
        PrinterRecord record;
        if (Load(name, &record) == ERROR_SUCCESS) records.push_back(std::move(record));
    }
    const bool builtInStored = std::any_of(records.begin(), records.end(),
                                           [](const PrinterRecord& r) { return r.name == kDefaultPrinterName; });
    if (!builtInStored && IsBuiltInDefault(std::u16string(kDefaultPrinterName))) records.push_back(DefaultPrinter());
    std::sort(records.begin(), records.end(),
              [](const PrinterRecord& a, const PrinterRecord& b) { return a.name < b.name; });
    return records;
}

// Replaces the printer file whole: temporary file, write, fsync, rename, fsync of the folder.
DWORD FolderStore::Save(const PrinterRecord& record) {
    const std::string file = PrinterFileName(record.name);
    if (file.empty()) return ERROR_INVALID_PRINTER_NAME;
    const std::string path = folder_ + "/" + file;
    // A file that cannot be read stays as it is, for its owner to look at.
    PrinterRecord existing;
    if (const DWORD status = ReadPrinterFile(path, record.name, &existing);
        status != ERROR_SUCCESS && status != ERROR_INVALID_PRINTER_NAME)
        return status;
    return ReplaceFile(path, PrinterToJson(record));
}

// Writes the text to a hidden temporary file of the folder, flushes it and renames it over
// the file, so that readers see the old text or the new one and nothing in between.
DWORD FolderStore::ReplaceFile(const std::string& path, const std::string& text) {
    if (!MakeFolders(folder_, kFolderMode)) return ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    RemoveTemporaryFiles(folder_);

    std::string temp = folder_ + "/" + kTemporaryPrefix + "XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    const bool written = ::fchmod(fd.get(), kFileMode) == 0 && WriteAll(fd.get(), text.data(), text.size()) &&
                         ::fsync(fd.get()) == 0 && fd.Close() && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!written) {
        const int error = errno;
        ::unlink(temp.c_str());
        return ErrorFromErrno(error, ERROR_WRITE_FAULT);
    }
    SyncFolder(folder_);
    return ERROR_SUCCESS;
}

// Deletes the printer's file; removing the built-in printer also keeps it from coming back.
DWORD FolderStore::Remove(const std::u16string& name) {
    const std::string file = PrinterFileName(name);
    if (file.empty()) return ERROR_INVALID_PRINTER_NAME;
    const bool builtIn = IsBuiltInDefault(name);
    if (::unlink((folder_ + "/" + file).c_str()) != 0) {
        const int error = errno;
        if (error != ENOENT) return ErrorFromErrno(error, ERROR_ACCESS_DENIED);
        if (!builtIn) return ERROR_INVALID_PRINTER_NAME;
    } else {
        SyncFolder(folder_);
    }
    if (!builtIn) return ERROR_SUCCESS;
    Settings settings = ReadSettings();
    settings.builtInRemoved = true;
    return WriteSettings(settings);
}

// Whether the name has a file name here.
bool FolderStore::CanStoreName(const std::u16string& name) const { return !PrinterFileName(name).empty(); }

// Whether this process could replace the printer file (or add one).
bool FolderStore::MayAdminister(const std::u16string& name) {
    // Files are replaced by a rename in the folder, so changing one needs the folder (or,
    // before it exists, the folder it will be made in) to be writable.
    const std::string existing = NearestExistingFolder(folder_);
    if (::faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    if (name.empty()) return true;
    const std::string file = PrinterFileName(name);
    if (file.empty()) return false;
    const std::string path = folder_ + "/" + file;
    if (::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) == 0)
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    return IsBuiltInDefault(name);
}

}  // namespace platform::spooler
