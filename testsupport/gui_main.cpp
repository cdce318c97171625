#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Window tests run headless; the platform must be chosen before QApplication exists.
    // Headless unless a caller asks for a display (scripts/window-shots.sh).
    if (qEnvironmentVariableIsEmpty("DESK_SHOTS_DIR"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
