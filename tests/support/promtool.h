// Prometheus's own checker of the metrics text format, run on a text (package prometheus).
#pragma once

#include <QByteArray>
#include <QString>

// What `promtool check metrics` says about `metrics`; empty when it finds nothing wrong.
QString promtoolProblems(const QByteArray& metrics);
