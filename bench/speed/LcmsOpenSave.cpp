// The LittleCMS yardstick for starting up: open a profile and save it again.
//
//   lcms_open_save INPUT OUTPUT

#include <lcms2.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    cmsHPROFILE profile = cmsOpenProfileFromFile(argv[1], "r");
    if (profile == nullptr) {
        return 1;
    }
    const bool saved = cmsSaveProfileToFile(profile, argv[2]) != 0;
    cmsCloseProfile(profile);
    return saved ? 0 : 1;
}
