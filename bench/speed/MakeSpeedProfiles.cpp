// Writes the profiles the speed comparison runs on into a folder: three distinct tables each,
// 33-point lut16 and lutAtoB and a 17-point lut16 with shaped output curves, an 11-point lut8,
// and an 11-point lut16 with identity curves (the small start where the codec's 65,536-code
// tables are not needed);
// and a chart measured twice for chart mode: target.ti3, the synthetic printer's own colours,
// and printer.ti3, the same chart printed by a press that has drifted.
//
//   make_speed_profiles FOLDER

#include <array>
#include <cstdio>
#include <string>

#include "fixtures/ProfileGenerator.h"

namespace {

using Lab = std::array<double, 3>;

// Darker and more colourful toward the shadows, paper white left alone: the papers agree, so
// chart mode needs no aim.
Lab Drifted(const Lab& lab) {
    const double depth = (100.0 - lab[0]) / 100.0;
    return {lab[0] - 3.0 * depth, lab[1] * (1 + 0.15 * depth) + 1.5 * depth,
            lab[2] * (1 - 0.1 * depth) - 2.0 * depth};
}

// A 6-step grid of every ink (1296 patches, the size of a common printer chart), measured on
// the colorimetric table's model.
bool WriteChart(const std::string& path, bool drifted) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        return false;
    }
    constexpr int kSteps = 6;
    std::fprintf(out,
                 "CTI3\n\nDESCRIPTOR \"speed chart\"\nORIGINATOR \"vellicor bench\"\n"
                 "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"CMYK_LAB\"\n\nNUMBER_OF_FIELDS 8\n"
                 "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
                 "END_DATA_FORMAT\n\nNUMBER_OF_SETS %d\nBEGIN_DATA\n",
                 kSteps * kSteps * kSteps * kSteps);
    int id = 0;
    for (int c = 0; c < kSteps; ++c) {
        for (int m = 0; m < kSteps; ++m) {
            for (int y = 0; y < kSteps; ++y) {
                for (int k = 0; k < kSteps; ++k) {
                    const double step = 1.0 / (kSteps - 1);
                    Lab lab = vellicor::fixtures::PrinterModelLab(c * step, m * step, y * step,
                                                                  k * step, 1);
                    if (drifted) {
                        lab = Drifted(lab);
                    }
                    std::fprintf(out, "%d %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", ++id,
                                 100 * c * step, 100 * m * step, 100 * y * step, 100 * k * step,
                                 lab[0], lab[1], lab[2]);
                }
            }
        }
    }
    std::fprintf(out, "END_DATA\n");
    return std::fclose(out) == 0;
}

}  // namespace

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
        bool shapedCurves;
    };
    constexpr Made kProfiles[] = {
        {"mft2-33.icc", TableType::kLut16, 33, true},
        {"mAB-33.icc", TableType::kLutAtoB, 33, true},
        {"mft2-17.icc", TableType::kLut16, 17, true},
        {"mft1-11.icc", TableType::kLut8, 11, false},
        {"mft2-11.icc", TableType::kLut16, 11, false},
    };
    for (const Made& made : kProfiles) {
        GeneratorOptions options;
        options.tableType = made.type;
        options.gridPoints = made.grid;
        options.shapedOutputCurves = made.shapedCurves;
        const std::string path = folder + "/" + made.name;
        if (!vellicor::fixtures::WriteBytesToFile(path,
                                                  vellicor::fixtures::GenerateProfile(options))) {
            std::fprintf(stderr, "make_speed_profiles: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    for (const bool drifted : {false, true}) {
        const std::string path = folder + (drifted ? "/printer.ti3" : "/target.ti3");
        if (!WriteChart(path, drifted)) {
            std::fprintf(stderr, "make_speed_profiles: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
