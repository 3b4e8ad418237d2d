// The DB2 set-up documents name the sites exactly as the program's site table does: the README's
// table row by row, and a data source in odbc.ini and an alias in db2dsdriver.cfg for every
// alias, on the driver odbcinst.ini registers.
#include "app/siteconfig.h"

#include "tool_process.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Reads the documents from the source tree, picks out names with regular expressions or by
// splitting lines, and compares them with siteTable(). A site added or renamed there therefore
// fails here until the documents follow.
QString document(const char* relative) {
    return QString::fromUtf8(readFile(QStringLiteral(VERDANE_SOURCE_DIR "/") + relative));
}

QStringList matches(const QString& text, const QString& pattern) {
    QStringList found;
    // Without the multiline option ^ and $ would match only at the ends of the whole text, not at
    // each line.
    const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : expression.globalMatch(text))
        found << m.captured(1);
    return found;
}

TEST(Db2Documents, ReadmeListsTheSiteTableAsItIs) {
    const QString readme = document("README.md");
    const qsizetype start = readme.indexOf("| site code | data source (DB2 alias) |");
    ASSERT_GE(start, 0);
    QStringList rows;
    // Skips the heading and the dashes under it; the first line without a leading bar ends the
    // table.
    for (const QString& line : readme.mid(start).split(u'\n').mid(2)) {
        if (!line.startsWith(u'|'))
            break;
        rows << line;
    }
    QStringList expected;
    for (const SiteRow& site : siteTable())
        expected << QStringLiteral("| %1 | %2 | %3 | %4 |")
                        .arg(site.code, site.alias, site.displayName, site.user);
    // Compares lists, so the order of the rows counts too.
    EXPECT_EQ(rows, expected);
}

TEST(Db2Documents, ExamplesHaveADataSourceAndAnAliasForEveryAlias) {
    QSet<QString> aliases;
    for (const SiteRow& site : siteTable())
        aliases.insert(QString::fromLatin1(site.alias));
    const QStringList drivers = matches(document("doc/examples/odbcinst.ini"), R"(^\[(.+)\]$)");
    // Exactly one driver, since drivers[0] is used below.
    ASSERT_EQ(drivers.size(), 1);

    const QString odbcIni = document("doc/examples/odbc.ini");
    const QStringList sources = matches(odbcIni, R"(^\[(.+)\]$)");
    EXPECT_EQ(QSet<QString>(sources.begin(), sources.end()), aliases);
    // The sets above hide duplicates; the count shows a section that appears twice.
    EXPECT_EQ(sources.size(), aliases.size());
    // Needs as many Driver lines as sections, all naming the registered driver.
    EXPECT_EQ(matches(odbcIni, R"(^Driver\s*=\s*(.+)$)"), QStringList(sources.size(), drivers[0]));

    const QStringList dsns =
        matches(document("doc/examples/db2dsdriver.cfg"), R"re(<dsn alias="([^"]+)")re");
    EXPECT_EQ(QSet<QString>(dsns.begin(), dsns.end()), aliases);
    EXPECT_EQ(dsns.size(), aliases.size());
}

} // namespace
