// Running an operator program as the operator does: a process of its own, in a folder, with an
// environment and standard input of the test's choosing.
#pragma once

#include "support/files.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output and standard error together
};

// A test failure, and exit code -1, when the program does not end normally within 30 s.
ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, const QString& folder,
                const QByteArray& input = {});

// The test process's environment without the settings of the programs under test.
QProcessEnvironment cleanEnvironment();
