// A history file from bytes, as another run, an editor or a crash may have left it. Reading
// never fails on content: a line is an entry or is passed over; every entry read holds
// finite figures and texts of bounded length, and an entry appended after whatever was there
// is read back whole as the last one.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "verify/ProofHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    static fuzz::ScratchFolder folder;
    const std::string path = folder.File("history.txt");
    fuzz::WriteInput(path, std::span<const uint8_t>(data, size));
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    Failure failure;
    FUZZ_CHECK(ReadHistory(path, &entries, &skipped, &failure) == 0, "content never fails a read");
    for (const HistoryEntry& e : entries) {
        FUZZ_CHECK(std::isfinite(e.mean) && std::isfinite(e.max), "figures are numbers");
        for (const HistoryFigure& f : e.figures) {
            FUZZ_CHECK(std::isfinite(f.value) && std::isfinite(f.limit), "figures are numbers");
        }
    }
    HistoryEntry last;
    last.when = 1234567890;
    last.target = "target";
    last.printer = "printer";
    last.criteria = "set";
    last.figures = {{"a;b=c:d", 1.5, 3, true}};
    FUZZ_CHECK(AppendHistory(path, last, &failure) == 0, "an append succeeds");
    FUZZ_CHECK(ReadHistory(path, &entries, &skipped, &failure) == 0, "the history reads");
    FUZZ_CHECK(!entries.empty() && entries.back().when == last.when &&
                   entries.back().figures.size() == 1 &&
                   entries.back().figures[0].name == "a;b=c:d",
               "the appended entry is read back whole, last");
    return 0;
}
