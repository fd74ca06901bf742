// The result log: plain text, one block per logged report, only ever appended. The file is
// opened and closed for each block, so nothing holds it between reports.
#pragma once

#include <QByteArray>
#include <QString>

// The memo's text as one block: every line (the last included) ended by CR LF, then CR LF CR LF,
// so that blocks stand apart by two empty lines. Text is written as UTF-8 (plain ASCII for
// reports).
QByteArray LogBlock(const QString& memoText);

// Appends the block at the end of the file, creating the file when it is missing. Returns false
// when the file cannot be opened or the block not written completely.
bool AppendLogBlock(const QString& path, const QByteArray& block);
