/*
 * Runs the registered tests under a QCoreApplication, after gmock has taken its own flags out of
 * argv.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
