#pragma once
// The history of verifications: one line per check, appended to a file in the user's data
// folder and never rewritten, so that a printer's drift shows before it fails. Appends from
// processes running at once are serialised by a lock on the file; a line a killed process
// left unfinished is recognised by its missing end and checksum and passed over.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "verify/ProofVerdict.h"

namespace vellicor {

// Longest line the reader accepts; longer texts are cut before they are written.
inline constexpr size_t kHistoryMaxLine = 8192;
inline constexpr size_t kHistoryMaxText = 256;
// Some hundred thousand checks; a file beyond it is no history this program wrote.
inline constexpr uintmax_t kHistoryMaxBytes = uintmax_t{64} << 20;

struct HistoryFigure {
    std::string name;  // the criterion's
    double value = 0;
    double limit = 0;
    bool passed = false;
};

struct HistoryEntry {
    std::time_t when = 0;
    std::string target;
    std::string printer;
    std::string criteria;  // the set's name
    bool passed = false;
    double mean = 0;  // dE00 over every patch
    double max = 0;
    std::vector<HistoryFigure> figures;
};

// $XDG_DATA_HOME/vellicor/verify-history.txt, or under ~/.local/share when it is not set.
std::string HistoryPath();

HistoryEntry HistoryEntryOf(const ProofVerification& verification, std::time_t when,
                            const std::string& target, const std::string& printer);

// Appends one line, creating the folder and the file as needed. Returns 0, or 30 with the
// cause in `failure`; the entries before it are never touched.
int32_t AppendHistory(const std::string& path, const HistoryEntry& entry, Failure* failure);

// Every complete entry, oldest first; `skipped` counts lines that were not (a run killed while
// writing, a line edited by hand). A missing file is an empty history. Returns 0 or 30.
int32_t ReadHistory(const std::string& path, std::vector<HistoryEntry>* entries, int32_t* skipped,
                    Failure* failure);

// The entries of one target and printer, oldest first.
std::vector<HistoryEntry> EntriesOf(const std::vector<HistoryEntry>& entries,
                                    const std::string& target, const std::string& printer);

}  // namespace vellicor
