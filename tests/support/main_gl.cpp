// Test entry for OpenGL tests: a GUI application on the X display (Xvfb in CI).
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; the threadsafe style re-executes the binary, which keeps the X
    // connection of the parent out of the child.
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
