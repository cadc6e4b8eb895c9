#include "backend/vod.h"
#include "startup/app_main.h"
#include "startup/theme.h"

#include <QQmlEngine>

namespace yarlo {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterSingletonInstance("Yarlo", 1, 0, "PcTheme", &PcTheme::instance());
    qmlRegisterTypesAndRevisions<Vod>("Yarlo", 1);
}

} // namespace yarlo
