// sheet_terminal.h — a property sheet of the driver shown on a terminal and used as a
// person uses it: the items with their choices, choosing, About, Help, OK and Cancel; or
// set from ITEM=VALUE arguments.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "sheethost.h"

// The items, their choices and current selections, one item a line.
void PrintSheet(const SheetHostView& view, std::ostream& out);

// Applies ITEM=VALUE arguments: ITEM is an item's number or its name (or its first or last
// words: "Source" for "Paper Source", "Flip" for "Flip image 180º"), VALUE a choice's number or text, all without regard to
// case. False with the reason, before anything is chosen when one does not read.
bool ApplyAssignments(HSHEET sheet, const std::vector<std::string>& assignments, std::string* error);

// Reads commands from `in` until OK or Cancel (or the end of the input, which cancels):
// "N" or "N CHOICE" chooses, "ITEM=VALUE" too, "about", "help N", "ok", "cancel", "?".
// The sheet is ended when this returns.
void RunSheetOnTerminal(HSHEET sheet, std::istream& in, std::ostream& out);

// Shows message boxes and help topics that the driver raises on `out` and answers them
// the way their default button does, for as long as the object lives.
class TerminalRequests {
public:
    explicit TerminalRequests(std::ostream& out);
    ~TerminalRequests();
    TerminalRequests(const TerminalRequests&) = delete;
    TerminalRequests& operator=(const TerminalRequests&) = delete;
};

// Runs `show` (a call that brings up a sheet) with `user` acting on the sheet once it is up.
void WithSheetUser(std::function<void(HSHEET)> user, const std::function<void()>& show);
