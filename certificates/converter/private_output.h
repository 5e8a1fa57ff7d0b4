// Output files the converter writes beside the chosen bundle name. Each is
// written into a new file of its own and then renamed into place, so nothing
// planted under the name (a link, another user's file) is ever written through.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qe::converter {

// Key files are 0600 whatever the umask; other files follow the umask.
enum class Access { Private, Ordinary };

// Fills the new file through its open descriptor. Returns an error text, or
// empty on success.
using OutputFiller = std::function<QString(int fd)>;

// Creates a new file beside `destination`, lets `fill` write it and renames
// it to `destination`. An existing destination is replaced only when it is a
// plain file of this user. Returns an error text, or empty on success; on
// failure the destination is untouched and no new file is left.
[[nodiscard]] QString write_output(const QString& destination, Access access, const OutputFiller& fill);

// The common case: `bytes` as the whole file.
[[nodiscard]] QString write_output(const QString& destination, Access access, const QByteArray& bytes);

}  // namespace qe::converter
