/*
 * Copies both colours into LittleCMS's own Lab struct and returns its CIEDE2000 result as it
 * comes.
 */
#include "colour/DeltaE.h"

#include <lcms2.h>

#include <cmath>

namespace vellicor {

double DeltaE2000(const LabColour& first, const LabColour& second) {
    const cmsCIELab one{first.l, first.a, first.b};
    const cmsCIELab two{second.l, second.a, second.b};
    return cmsCIE2000DeltaE(&one, &two, 1.0, 1.0, 1.0);
}

}  // namespace vellicor
