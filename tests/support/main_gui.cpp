#include "startup/app_main.h"

#include <gmock/gmock.h>

#include <QGuiApplication>

#include <cstring>

int main(int argc, char **argv)
{
    testing::InitGoogleMock(&argc, argv);
    // Listing the tests must work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();
    }
    yarlo::prepareProcess();
    QGuiApplication app(argc, argv);
    yarlo::prepareApplication();
    const int status = RUN_ALL_TESTS();
    // Work the last test left queued: coroutines that a disposed player resumes with its error,
    // objects deleted later. Left alone they would count as leaks.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Before the application's destructor, where the engine's image thread would hang.
    yarlo::releaseQmlEngine();
    return status;
}
