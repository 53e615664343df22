// identity.h — whose identity a thread runs under: the client's (the default) or, after
// RevertToPrinterSelf, the spooler's own.
#pragma once

namespace platform::spooler {

bool ThreadIsSpooler();
// Every thread back to the client's identity and every token released (part of qtest::Reset()).
void ResetIdentity();

}  // namespace platform::spooler
