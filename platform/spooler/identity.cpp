// identity.cpp — RevertToPrinterSelf and ImpersonatePrinterClient: the thread's identity
// and the tokens that give an earlier identity back.
//
// A token remembers the identity the thread had when it was handed out, so reverts nest:
// each ImpersonatePrinterClient restores what its own RevertToPrinterSelf replaced.
#include "spooler/identity.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "qtesthooks.h"
#include "winbase.h"
#include "winsplp.h"

namespace platform::spooler {
namespace {

// A thread's identity counts only while its generation is the current one, so that a
// reset sends every thread back to the client's identity at once.
struct ThreadIdentity {
    bool spooler = false;
    std::uint64_t generation = 0;
};
thread_local ThreadIdentity t_identity;
std::atomic<std::uint64_t> g_generation{1};

// Token values are numbers of their own, apart from printer handles and never reused.
constexpr std::uintptr_t kTokenBase = 0x70000000;

struct TokenState {
    std::mutex lock;
    std::uintptr_t next = 1;
    std::map<std::uintptr_t, bool> tokens;  // token -> the thread ran as the spooler
};

// The outstanding tokens, built on first use and kept to the end of the process.
TokenState& Tokens() {
    static auto* state = new TokenState;
    return *state;
}

// Sets the calling thread's identity for the current generation.
void SetThreadIdentity(bool spooler) { t_identity = {spooler, g_generation.load()}; }

}  // namespace

// Whether the calling thread runs as the spooler now.
bool ThreadIsSpooler() { return t_identity.spooler && t_identity.generation == g_generation.load(); }

// Forgets every token and starts a new generation of thread identities.
void ResetIdentity() {
    TokenState& s = Tokens();
    std::lock_guard guard(s.lock);
    s.tokens.clear();
    ++g_generation;
}

}  // namespace platform::spooler

using platform::spooler::SetThreadIdentity;
using platform::spooler::ThreadIsSpooler;
using platform::spooler::TokenState;
using platform::spooler::Tokens;

// The thread becomes the spooler; the token remembers what it was.
PLATFORM_API HANDLE RevertToPrinterSelf(void) {
    TokenState& s = Tokens();
    std::lock_guard guard(s.lock);
    const std::uintptr_t token = platform::spooler::kTokenBase + s.next++;
    s.tokens.emplace(token, ThreadIsSpooler());
    SetThreadIdentity(true);
    return reinterpret_cast<HANDLE>(token);
}

// Gives the thread the token's identity back and releases the token.
PLATFORM_API BOOL ImpersonatePrinterClient(HANDLE token) {
    TokenState& s = Tokens();
    std::lock_guard guard(s.lock);
    const auto it = s.tokens.find(reinterpret_cast<std::uintptr_t>(token));
    if (it == s.tokens.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SetThreadIdentity(it->second);
    s.tokens.erase(it);
    return TRUE;
}

namespace qtest {

// The calling thread's identity.
QTEST_API bool ThreadRunsAsSpooler() { return ThreadIsSpooler(); }

// Tokens handed out and not given back.
QTEST_API int OutstandingTokens() {
    TokenState& s = Tokens();
    std::lock_guard guard(s.lock);
    return static_cast<int>(s.tokens.size());
}

}  // namespace qtest
