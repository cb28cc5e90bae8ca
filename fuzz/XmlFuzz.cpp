// The XML reader on arbitrary bytes, through both of the game's delegates: the localization reader (the
// texts of "localization.xml") and the preference store (reading "UserDefault.xml"). The same bytes go to
// both; nothing may crash, hang or leak.
#include "FuzzSupport.h"
#include "LocalizationReader.h"
#include "io/FileUtils.h"
#include "io/UserDefault.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    ke::FileUtils::getInstance()->setWritablePath(kf::scratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        LocalizationReader reader;
        reader.readData(reinterpret_cast<const char*>(data), size, "localization.xml");
        for (const char* key : {"loading", "name", "ch", "en", ""}) {
            reader.readerFromLocalizationXML(key, LOCALIZATION_CH);
            reader.readerFromLocalizationXML(key, LOCALIZATION_EN);
        }
    }
    ke::UserDefault* preferences = ke::UserDefault::getInstance();
    kf::writeFile(preferences->getFilePath(), data, size);
    preferences->reload();
    preferences->getBoolForKey("key_777");
    preferences->getBoolForKey("key_3Cats", true);
    return 0;
}
