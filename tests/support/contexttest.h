// ContextTest: a test whose window's OpenGL context is current from set-up to tear-down.
#ifndef CONTEXTTEST_H
#define CONTEXTTEST_H

#include <gtest/gtest.h>

#include "glwindow.h"

class ContextTest : public ::testing::Test {
  protected:
    explicit ContextTest(int width = 64, int height = 64) : window(width, height) {}
    void SetUp() override { ASSERT_TRUE(window.makeCurrent()); }
    void TearDown() override { window.doneCurrent(); }

    GLWindow window;
};

#endif
