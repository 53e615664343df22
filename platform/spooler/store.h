// store.h — where printers live: the folder store of the programs (one file per printer
// under QuorlHome()/printers) and the in-memory store of the tests. One store is current;
// every use of it goes through WithStore, which holds the store lock.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "spooler/files.h"
#include "spooler/printer.h"
#include "windef.h"

namespace platform::spooler {

class PrinterStore {
public:
    virtual ~PrinterStore() = default;

    // Reads the printer. ERROR_SUCCESS; ERROR_INVALID_PRINTER_NAME when there is none;
    // ERROR_INVALID_DATA when its stored form cannot be read.
    virtual DWORD Load(const std::u16string& name, PrinterRecord* out) = 0;
    // Every readable printer, by name.
    virtual std::vector<PrinterRecord> List() = 0;
    // Creates or replaces the printer's stored form.
    virtual DWORD Save(const PrinterRecord& record) = 0;
    // Removes the printer: ERROR_SUCCESS, ERROR_INVALID_PRINTER_NAME when there is none.
    virtual DWORD Remove(const std::u16string& name) = 0;
    // Whether a name can be stored here (beyond the general name rules).
    virtual bool CanStoreName(const std::u16string& name) const = 0;
    // Whether this process may change the printer's stored form; an empty name asks whether
    // it may add printers.
    virtual bool MayAdminister(const std::u16string& name) = 0;
    // The in-memory store has an in-memory sink for printers without a port.
    virtual bool InMemory() const = 0;
    // The name the store keeps as the default printer (it may no longer exist), or empty.
    virtual std::u16string StoredDefault() = 0;
    // Keeps the name as the default printer (empty: none); ERROR_SUCCESS or the reason.
    virtual DWORD StoreDefault(const std::u16string& name) = 0;
    // Holds the store against other processes for one use (WithStore), so that a change
    // read, made and saved under it loses no other process's change; none for memory.
    virtual Fd Hold() { return Fd(); }
};

class MemoryStore final : public PrinterStore {
public:
    DWORD Load(const std::u16string& name, PrinterRecord* out) override;
    std::vector<PrinterRecord> List() override;
    DWORD Save(const PrinterRecord& record) override;
    DWORD Remove(const std::u16string& name) override;
    bool CanStoreName(const std::u16string&) const override { return true; }
    bool MayAdminister(const std::u16string&) override { return mayAdminister_; }
    bool InMemory() const override { return true; }
    std::u16string StoredDefault() override { return default_; }
    DWORD StoreDefault(const std::u16string& name) override;

    void SetMayAdminister(bool allowed) { mayAdminister_ = allowed; }

private:
    std::map<std::u16string, PrinterRecord> printers_;
    bool mayAdminister_ = false;
    std::u16string default_;
};

class FolderStore final : public PrinterStore {
public:
    // `folder` holds one file per printer; it is made when the first printer is saved.
    explicit FolderStore(std::string folder) : folder_(std::move(folder)) {}

    DWORD Load(const std::u16string& name, PrinterRecord* out) override;
    std::vector<PrinterRecord> List() override;
    DWORD Save(const PrinterRecord& record) override;
    DWORD Remove(const std::u16string& name) override;
    bool CanStoreName(const std::u16string& name) const override;
    bool MayAdminister(const std::u16string& name) override;
    bool InMemory() const override { return false; }
    std::u16string StoredDefault() override;
    DWORD StoreDefault(const std::u16string& name) override;
    Fd Hold() override;

    const std::string& Folder() const { return folder_; }

private:
    // Reads one printer file; a file that cannot be read is reported once per store view.
    DWORD ReadFile(const std::string& path, PrinterRecord* out);
    // The same, and the file must hold the printer of that name.
    DWORD ReadPrinterFile(const std::string& path, const std::u16string& name, PrinterRecord* out);
    void ReportOnce(const std::string& path, const std::string& reason);
    // Whether the name is the built-in printer and it has not been removed.
    bool IsBuiltInDefault(const std::u16string& name);
    // Replaces a file of the folder whole (see folderstore.cpp); ERROR_SUCCESS or the reason.
    DWORD ReplaceFile(const std::string& path, const std::string& text);

    // The store's own settings (storesettings.cpp): the default printer's name and whether
    // the built-in printer was removed.
    struct Settings {
        std::u16string defaultPrinter;
        bool builtInRemoved = false;
    };
    Settings ReadSettings();
    DWORD WriteSettings(const Settings& settings);

    std::string folder_;
    std::set<std::string> reported_;
};

// Runs `work` on the current store under the store lock and the store's hold. The work
// may change the store, so the printers read while handles are open are dropped first.
template <typename Work>
auto WithStore(Work&& work);

// Reads of printers while printer handles are open (readcache.cpp). ReadPrinter is the
// printer from the store, or as this process read it since a handle was opened; with
// `inMemory`, whether it lives in the tests' in-memory store.
DWORD ReadPrinter(const std::u16string& name, PrinterRecord* out, bool* inMemory = nullptr);
// Drops what was read; the caller holds the store lock.
void ForgetReadsLocked();
// Printer handles opened and closed (the first open starts keeping reads, the last close
// drops them), and every handle dropped at once.
void NoteHandleOpened();
void NoteHandleClosed();
void NoteHandlesDropped();

// The store lock and the current store (the folder store until a test switches it).
std::mutex& StoreLock();
PrinterStore& CurrentStoreLocked();
// Makes `store` current (a fresh view); the caller holds the store lock.
void ReplaceStoreLocked(std::unique_ptr<PrinterStore> store);
// A new view of the folder store of QuorlHome().
std::unique_ptr<PrinterStore> MakeFolderStore();

template <typename Work>
auto WithStore(Work&& work) {
    std::lock_guard guard(StoreLock());
    ForgetReadsLocked();
    PrinterStore& store = CurrentStoreLocked();
    const Fd held = store.Hold();
    return work(store);
}

}  // namespace platform::spooler
