// vellicor-cli: every adjustment of the window, from a shell. The commands live in the cli
// library (CommandTable.cpp lists them).

#include <malloc.h>

#include "cli/CommandLine.h"
#include "cli/CommandOutput.h"
#include "icc/AtomicFile.h"

int main(int argc, char** argv) {
    // A profile's tables pass through buffers of the same few sizes, one table after another.
    // By default each buffer of more than 128 KiB is mapped afresh and unmapped when freed, so
    // every table faults its pages in again; kept in the heap, the next table reuses them. The
    // process is short-lived, so what the heap keeps is returned at exit.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    vellicor::InstallTemporaryFileCleanup();
    return vellicor::cli::RunCommandLine({argv + 1, argv + argc}, vellicor::cli::Console{});
}
