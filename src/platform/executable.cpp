/*
 * Reads the /proc/self/exe link to find the running executable's path; gives empty on failure.
 */
#include "platform/executable.h"

#include <QFile>

#include <climits>
#include <unistd.h>

QString ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A full buffer may hold a cut-off path, so it is refused.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buf))
        return QString();
    return QFile::decodeName(QByteArray(buf, static_cast<qsizetype>(n)));
}
