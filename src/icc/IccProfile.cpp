#include "icc/IccProfile.h"
