// New files renamed into place, never written through an existing name.
#include "certificates/converter/private_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

namespace qe::converter {

namespace {

constexpr int kNameAttempts = 100;

QString system_error(const char* what) {
  return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Refuses a destination that is not ours to replace.
QString check_destination(const QByteArray& destination, bool* exists) {
  struct stat st {};
  *exists = ::lstat(destination.constData(), &st) == 0;
  if (!*exists) return errno == ENOENT ? QString() : system_error("cannot inspect the name");
  if (!S_ISREG(st.st_mode)) return QStringLiteral("the name is taken by something other than a file");
  if (st.st_uid != ::geteuid()) return QStringLiteral("the name is taken by a file of another user");
  return QString();
}

// A new file in the destination's folder that nobody else can have opened.
int create_new(const QByteArray& destination, unsigned mode, QByteArray* temp) {
  for (int i = 0; i < kNameAttempts; ++i) {
    *temp = destination + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const int fd = ::open(temp->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_all(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  for (qint64 left = bytes.size(); left > 0;) {
    const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    left -= w;
  }
  return true;
}

// Moves the finished file to its name. Where the name was free it must stay
// free until the move: a name planted meanwhile is never replaced.
QString move_into_place(const QByteArray& temp, const QByteArray& destination, bool replace) {
  if (replace)
    return ::rename(temp.constData(), destination.constData()) == 0 ? QString() : system_error("cannot rename");
  if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
    return QString();
  if (errno != EINVAL && errno != ENOSYS) return system_error("cannot rename");
  // A file system without the flag: a hard link also never replaces.
  if (::link(temp.constData(), destination.constData()) != 0) return system_error("cannot rename");
  ::unlink(temp.constData());
  return QString();
}

}  // namespace

QString write_output(const QString& destination, Access access, const OutputFiller& fill) {
  const bool secret = access == Access::Private;
  const QByteArray target = QFile::encodeName(destination);
  bool exists = false;
  QString error = check_destination(target, &exists);
  if (!error.isEmpty()) return error;
  QByteArray temp;
  const int fd = create_new(target, secret ? 0600 : 0666, &temp);
  if (fd < 0) return system_error("cannot create a new file");
  // Exactly 0600 before the key goes in.
  if (secret && ::fchmod(fd, 0600) != 0) error = system_error("cannot set the file's mode");
  if (error.isEmpty()) error = fill(fd);
  if (::close(fd) != 0 && error.isEmpty()) error = system_error("cannot write");
  if (error.isEmpty()) error = move_into_place(temp, target, exists);
  if (!error.isEmpty()) ::unlink(temp.constData());
  return error;
}

QString write_output(const QString& destination, Access access, const QByteArray& bytes) {
  return write_output(destination, access, [&bytes](int fd) {
    return write_all(fd, bytes) ? QString() : system_error("cannot write");
  });
}

}  // namespace qe::converter
