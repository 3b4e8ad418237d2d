// Small file helpers shared by the tests: whole files written and read as bytes, and the
// permission bits of a path and who besides its owner may read it.
#pragma once

#include <QByteArray>
#include <QString>

// A test failure when the file cannot be written whole.
void writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
// The permission bits of path (not following a last symbolic link); -1 when it does not exist.
// POSIX only: Windows has no such bits.
int fileMode(const QString& path);
// Lets every account read the file, as a careless copy or share would: mode 0644 on POSIX, an
// entry for Everyone added to the access control list on Windows. False when that failed.
bool letOthersRead(const QString& path);
