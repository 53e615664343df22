// preview.h — `quorl print --preview`: the cards of a job just sent, rendered by the
// virtual printer from the very bytes that went out.
#pragma once

#include <string>

// The file the job's bytes land in: the output file, or else the printer's port when it is
// a file. False with the reason when the job cannot be read back (standard output, a
// device or a port without a file).
bool JobFileFor(const std::u16string& printer, const std::u16string& output, std::string* path, std::string* error);

// Whether the preview's card files can be written where the pattern puts them, checked
// before a card is sent: the file of each of the job's `cards` cards, and the pattern's
// own name, which a job ended after its first card writes. False with
// "--preview: NAME: <reason>".
bool CheckPreviewPattern(const std::string& pattern, int cards, std::string* error);

// Reads the job file and writes each card as the page it was printed from, to the names
// the pattern gives (its "%d" is the card's number). False with the first problem: a file
// that could not be written, or (when `checkJob`) a check of the job's bytes that failed;
// a job that ended early is not checked, as its last card may be cut.
bool WriteJobPreview(const std::string& jobPath, const std::string& pattern, bool landscape, bool checkJob,
                     std::string* error);
