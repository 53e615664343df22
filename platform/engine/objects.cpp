// objects.cpp — the table of live engine handles.
#include "engine/objects.h"

#include <new>
#include <unordered_map>

namespace platform::engine {
namespace {

struct Entry {
    ObjectKind kind;
    void* record;
};

// Handle values start well above the small integers and step by 16, so they look like
// the addresses drivers expect handles to be and are never 0.
constexpr ULONG_PTR kFirstHandle = 0x10000;
constexpr ULONG_PTR kHandleStep = 0x10;

struct Table {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, Entry> live;
    ULONG_PTR next = kFirstHandle;
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: drivers may delete objects during exit
    return *table;
}

}  // namespace

std::mutex& EngineLock() { return TheTable().lock; }

ULONG_PTR AddObject(ObjectKind kind, void* record) {
    Table& t = TheTable();
    const ULONG_PTR handle = t.next;
    try {
        t.live.emplace(handle, Entry{kind, record});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    t.next += kHandleStep;
    return handle;
}

void* FindObject(ULONG_PTR handle, ObjectKind kind) {
    Table& t = TheTable();
    auto it = t.live.find(handle);
    if (it == t.live.end() || it->second.kind != kind) return nullptr;
    return it->second.record;
}

void* RemoveObject(ULONG_PTR handle, ObjectKind kind) {
    Table& t = TheTable();
    auto it = t.live.find(handle);
    if (it == t.live.end() || it->second.kind != kind) return nullptr;
    void* record = it->second.record;
    t.live.erase(it);
    return record;
}

void ForEachObject(ObjectKind kind, void (*visit)(void* record, void* context), void* context) {
    for (auto& [handle, entry] : TheTable().live) {
        if (entry.kind == kind) visit(entry.record, context);
    }
}

}  // namespace platform::engine
