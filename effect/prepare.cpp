// The effect's tables built in one call, for everything except the program's
// start-up, which interleaves them with opening the displays.
#include "effect/effect.h"

void BuildEffectTables() {
    BuildLightMap();
    BuildTexCoordMaps();
    BuildGradientTable();  // both colour tables read the decoded palette
    BuildShadeTable();
}

bool PrepareEffect(const std::uint8_t* block, std::size_t size) {
    if (!DecodePicture(block, size)) {
        return false;
    }
    BuildEffectTables();
    PrepareRenderer();
    return true;
}
