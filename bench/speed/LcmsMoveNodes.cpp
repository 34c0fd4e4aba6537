// The LittleCMS yardstick for a whole correction: open a profile, decode each A2B table, move
// every node of its colour table by one code, encode the table again and save the profile.
//
//   lcms_move_nodes INPUT OUTPUT

#include <lcms2.h>

#include <cstdio>

namespace {

int MoveByOne(const cmsUInt16Number[], cmsUInt16Number out[], void* cargo) {
    const auto channels = *static_cast<const cmsUInt32Number*>(cargo);
    for (cmsUInt32Number i = 0; i < channels; ++i) {
        out[i] = static_cast<cmsUInt16Number>(out[i] < 0xFFFF ? out[i] + 1 : out[i] - 1);
    }
    return 1;
}

bool MoveTable(cmsHPROFILE profile, cmsTagSignature signature) {
    const auto* read = static_cast<const cmsPipeline*>(cmsReadTag(profile, signature));
    if (read == nullptr) {
        return true;  // no such table
    }
    cmsPipeline* table = cmsPipelineDup(read);
    bool moved = false;
    for (cmsStage* stage = cmsPipelineGetPtrToFirstStage(table); stage != nullptr;
         stage = cmsStageNext(stage)) {
        if (cmsStageType(stage) == cmsSigCLutElemType) {
            cmsUInt32Number channels = cmsStageOutputChannels(stage);
            moved = cmsStageSampleCLut16bit(stage, MoveByOne, &channels, 0) != 0;
        }
    }
    const bool written = moved && cmsWriteTag(profile, signature, table) != 0;
    cmsPipelineFree(table);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lcms_move_nodes INPUT OUTPUT\n");
        return 2;
    }
    cmsHPROFILE profile = cmsOpenProfileFromFile(argv[1], "r");
    if (profile == nullptr) {
        return 1;
    }
    const bool ok = MoveTable(profile, cmsSigAToB0Tag) && MoveTable(profile, cmsSigAToB1Tag) &&
                    MoveTable(profile, cmsSigAToB2Tag) && cmsSaveProfileToFile(profile, argv[2]);
    cmsCloseProfile(profile);
    return ok ? 0 : 1;
}
