/*
 * Turns the memo text into a CR LF terminated block and appends it to the log file, opening and
 * closing the file for each block.
 */
#include "results/result_log.h"

#include <QFile>
#include <QStringList>

QByteArray LogBlock(const QString& memoText) {
    QByteArray block;
    if (!memoText.isEmpty()) {
        const QStringList lines = memoText.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            block += line.toUtf8();
            block += "\r\n";
        }
    }
    block += "\r\n\r\n";
    return block;
}

bool AppendLogBlock(const QString& path, const QByteArray& block) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const bool written = file.write(block) == block.size();
    file.close();
    // The error is checked after close, so a buffered write that fails to flush also returns
    // false.
    return written && file.error() == QFileDevice::NoError;
}
