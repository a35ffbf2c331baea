#pragma once
// Whole-file writes that never leave a half-written file behind: a temporary file in the
// same folder (or in `tempFolder` when another program scans the target folder), flushed
// to disk and renamed over the target. A failed write keeps the old file.
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace platform {

bool writeFileAtomic(const QString& path, const QByteArray& data, const QString& tempFolder = QString(),
                     bool privateMode = false);
// The same for a file written piece by piece (a file of hundreds of megabytes need not be
// held whole in memory): Write puts every byte into the temporary file, and its false (or
// a failed write) keeps the old file.
bool writeFileAtomic(const QString& path, const std::function<bool(QIODevice&)>& write,
                     bool privateMode = false);

}  // namespace platform
