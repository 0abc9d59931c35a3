// Fuzz target: settings files (structured-data form and the older "version" form) loaded into a group.
#include "vxcontrol.h"
#include "vxerrorcontrol.h"
#include "vxfuzzcommon.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    // The loader reads from a path, so the input goes through a private file.
    static const std::string path = "/tmp/settingsfile_fuzz_" + std::to_string(::getpid()) + ".xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    static VXControlGroup group("SettingsFileFuzz");
    group.declareS32("ChatFontSize", 1, "Size of chat text");
    group.declareControl("ChatColor", TYPE_COL4, VXColor4::white.getValue(), "Colour of chat", SANITY_TYPE_NONE, VXSD(),
                         "", VXControlVariable::PERSIST_NONDEFAULT);
    group.declareRect("FloaterRect", VXRect(), "Where the floater sits");
    group.declareVXSD("Layout", VXSD(), "Layout");

    group.loadFromFile(path, false, true, false);
    group.loadFromFileLegacy(path, false, TYPE_COL4);
    // Values of any form must be safe to read back typed and to list.
    (void)group.getColor4("ChatColor");
    (void)group.getRect("FloaterRect");
    (void)group.asVXSD(false);
    group.cleanup();
    std::remove(path.c_str());
    return 0;
}
