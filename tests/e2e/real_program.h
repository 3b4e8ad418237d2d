// The fixture of the tests of the real program: it is started on a demo folder on a private X
// server while the in-process reference starts on a second folder at the same window size.
#pragma once

#include "demo_program.h"
#include "reference_screen.h"
#include "xdisplay.h"

#include <QByteArray>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class RealProgramTest : public ::testing::Test {
protected:
    // Starts both, full screen or in a normal window of `windowed` size when that is valid,
    // and waits until the program's start is complete.
    void startProgram(QSize windowed = {});

    QTemporaryDir folder;
    QTemporaryDir referenceFolder;
    // The program's INI file as it was before its start.
    QByteArray iniBefore;
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<DemoProgram> program;
    std::unique_ptr<ReferenceScreen> reference;
};
