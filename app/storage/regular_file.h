#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace brumora {

// The one way a file of the data folder is opened for reading. A FIFO, a folder, a socket or a
// device there holds no data this program wrote, and an ordinary open of a FIFO waits for a
// writer: such a file is refused without ever waiting, and the refusal is logged, naming it.

// Opens `path` for reading when it is a regular file. Returns true with `file` open (owning the
// file's descriptor); otherwise `file` stays closed and `why` (when given) says why, in words for
// the message "Cannot read <path>: <why>".
bool openRegularFile(QFile& file, const QString& path, QString* why = nullptr);

// The whole content of `path`, opened as openRegularFile opens it; nothing when it is missing,
// refused or cannot be read (`why` then says why).
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString& path, QString* why = nullptr);

// Whether something is at `path` that is not a regular file, looked at without opening it (links
// followed, as an open follows them); such a file is logged as openRegularFile logs it. For a
// file that another reader opens (QLockFile), checked before it does.
[[nodiscard]] bool isIrregularFile(const QString& path);

}  // namespace brumora
