// The README's alert for a wall not started for 10 minutes, taken from the README itself and
// run by Prometheus's own rule tester: it fires for a wall that stays unstarted and for one
// that does not answer, and not for a started wall or before the ten minutes are up.
#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The YAML block of the README that holds the rule groups.
QByteArray readmeRules() {
    const QByteArray readme = readFile(QStringLiteral(VERDANE_README));
    for (qsizetype at = readme.indexOf("```yaml\n"); at >= 0;
         at = readme.indexOf("```yaml\n", at + 1)) {
        const qsizetype start = at + 8;
        const QByteArray block = readme.mid(start, readme.indexOf("```", start) - start);
        if (block.startsWith("groups:"))
            return block;
    }
    return {};
}

TEST(AlertRule, FiresForAWallNotStartedForTenMinutes) {
    if (QSysInfo::kernelType() == u"winnt")
        GTEST_SKIP() << "promtool, Prometheus's checker, is a Linux program here; the text it "
                        "checks is the same on Windows";
    const QByteArray rules = readmeRules();
    ASSERT_FALSE(rules.isEmpty()) << "no rule groups in the README";
    QTemporaryDir dir;
    writeFile(QDir(dir.path()).filePath("rules.yml"), rules);
    writeFile(QDir(dir.path()).filePath("test.yml"), R"(rule_files: [rules.yml]
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'verdane_started{job="verdane",instance="waiting:9180"}'
        values: '0x15'
      - series: 'up{job="verdane",instance="waiting:9180"}'
        values: '1x15'
      - series: 'verdane_started{job="verdane",instance="started:9180"}'
        values: '0 0 0 1x12'
      - series: 'up{job="verdane",instance="started:9180"}'
        values: '1x15'
      - series: 'up{job="verdane",instance="down:9180"}'
        values: '0x15'
    alert_rule_test:
      - eval_time: 5m
        alertname: WallNotStarted
        exp_alerts: []
      - eval_time: 12m
        alertname: WallNotStarted
        exp_alerts:
          - exp_labels: {severity: warning, job: verdane, instance: "waiting:9180"}
            exp_annotations:
              summary: "The wall waiting:9180 has not been started for 10 minutes"
          - exp_labels: {severity: warning, job: verdane, instance: "down:9180"}
            exp_annotations:
              summary: "The wall down:9180 has not been started for 10 minutes"
)");
    QProcess promtool;
    promtool.setWorkingDirectory(dir.path());
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start("promtool", {"test", "rules", "test.yml"});
    ASSERT_TRUE(promtool.waitForStarted(10000))
        << "promtool (package prometheus): " << promtool.errorString().toStdString();
    promtool.waitForFinished(30000);
    EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAll().toStdString();
}

} // namespace
