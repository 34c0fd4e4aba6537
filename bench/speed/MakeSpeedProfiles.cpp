// Writes the profiles the speed comparison runs on into a folder: three distinct tables each,
// 33-point lut16 and lutAtoB with shaped output curves, a 17-point lut16 and an 11-point lut8.
//
//   make_speed_profiles FOLDER

#include <cstdio>
#include <string>

#include "fixtures/ProfileGenerator.h"

int main(int argc, char** argv) {
    using vellicor::fixtures::GeneratorOptions;
    using vellicor::fixtures::TableType;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_speed_profiles FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Made {
        const char* name;
        TableType type;
        int grid;
    };
    constexpr Made kProfiles[] = {
        {"mft2-33.icc", TableType::kLut16, 33},
        {"mAB-33.icc", TableType::kLutAtoB, 33},
        {"mft2-17.icc", TableType::kLut16, 17},
        {"mft1-11.icc", TableType::kLut8, 11},
    };
    for (const Made& made : kProfiles) {
        GeneratorOptions options;
        options.tableType = made.type;
        options.gridPoints = made.grid;
        options.shapedOutputCurves = made.type != TableType::kLut8;
        const std::string path = folder + "/" + made.name;
        if (!vellicor::fixtures::WriteBytesToFile(path,
                                                  vellicor::fixtures::GenerateProfile(options))) {
            std::fprintf(stderr, "make_speed_profiles: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
