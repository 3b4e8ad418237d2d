// verdane-check run as an IT person runs it, in a folder of its own, and what its report must
// look like: one line per step, the failing step's line saying what failed and how to mend it,
// a last line saying whether the wall would start, and never the password or the key.
#pragma once

#include "tool_process.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

inline const QByteArray kCheckKey = "Verdane-check-key-0123456789abcd";

struct LutsRow;
// Rows of REFSTORE.LUTS naming the sections `codes` (0 the wall to 16), and all the codes.
std::vector<LutsRow> sectionNames(const std::vector<int>& codes);
std::vector<int> allSections();

class CheckRig : public ::testing::Test {
protected:
    struct Row {
        const char* name;
        QString site;
        std::function<void()> arrange;   // changes the folder (or the database) from the default
        QMap<QString, QString> settings; // environment; an empty value removes the variable
        int exitCode;
        QString line;      // the start of the line that must be there, e.g. "FAIL connect: "
        QStringList holds; // what that line must hold: what failed and how to mend it
        bool iniByDefault = false; // the check finds the file itself; else --ini names iniPath()
    };

    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString iniPath() const { return path("VerdaneDB.ini"); }

    // Empties the folder and puts the key in password.key (mode 0600) and a VerdaneDB.ini with
    // the password stored under each of `passwords` (site as typed -> password).
    void reset(const QMap<QString, QString>& passwords) const;
    void writeKey(const QByteArray& key, int mode) const;

    // Runs the check with the key file named by VERDANE_PASSWORD_KEY_FILE, HOME in the folder,
    // and `settings` on top, then checks the report against the row.
    void expectRow(const Row& row, const QMap<QString, QString>& settings,
                   const QStringList& secrets) const;

private:
    QTemporaryDir m_folder;
};
