#pragma once

#include <QString>

class QFile;

namespace brumora {

// Opens `path` for reading when it is a regular file, without ever waiting: an ordinary open of
// a FIFO waits for a writer, and a FIFO, a folder, a socket or a device in the data folder holds
// no data this program wrote. Returns true with `file` open (owning the file's descriptor);
// otherwise `file` stays closed and `why` (when given) says why, in words for the message
// "Cannot read <path>: <why>".
bool openRegularFile(QFile& file, const QString& path, QString* why = nullptr);

}  // namespace brumora
