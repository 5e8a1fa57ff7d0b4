// The certificate converter's steps through openssl.
#include "certificates/converter/converter2.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

#include "certificates/converter/private_output.h"
#include "certificates/package/ovtfile.h"

namespace qe::converter {

namespace {

constexpr int kLimitMs = 5000;
constexpr const char* kPasswordVariable = "TANDREL_CERT_PASSWORD";
constexpr const char* kProbePassword = "pass:x";  // any fixed dummy: the probe needs only the marker
constexpr int kMaxCertificates = 254;             // byte 11 holds certificates + 1
constexpr int kMaxEntry = 0xFFFFFF;                // a 3-byte length

const QByteArray kBegin = "-----BEGIN CERTIFICATE-----\n";
const QByteArray kEnd = "-----END CERTIFICATE-----\n";

QString g_last_save_directory;  // for the whole program run

// The error text: standard error up to its first NUL.
QString error_text(const QByteArray& err) {
  const int nul = err.indexOf('\0');
  return QString::fromUtf8(nul < 0 ? err : err.left(nul));
}

void append_entry(QByteArray& entries, const QByteArray& der) {
  const int n = der.size();
  entries.append(static_cast<char>(n >> 16));
  entries.append(static_cast<char>(n >> 8));
  entries.append(static_cast<char>(n));
  entries.append(der);
}

QString eap_result_text(int rc, const QString& path) {
  if (rc == qe::package::kEapWriteFailed || rc == qe::package::kEapShortWrite)
    return QStringLiteral("unable to write %1 file").arg(path);
  if (rc == qe::package::kEapNoMemory) return QStringLiteral("unable to allocate memory");
  return QStringLiteral("unable to create %1 file").arg(path);
}

bool executable(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

}  // namespace

QString openssl_program() {
  const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QString shipped = QFileInfo(beside).absolutePath() + QStringLiteral("/openssl/openssl");
  if (!beside.isEmpty() && executable(shipped)) return shipped;
  const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
  for (const QString& dir : path.split(QLatin1Char(':'))) {
    if (!dir.startsWith(QLatin1Char('/'))) continue;  // never the working directory
    const QString candidate = dir + QStringLiteral("/openssl");
    if (executable(candidate)) return candidate;
  }
  return QString();
}

Converter2::Converter2(ConverterQuestions& questions, ConverterOptions options)
    : questions_(questions), options_(options), program_(openssl_program()) {}

void Converter2::log(const QString& text) {
  qDebug() << text;
  log_.append(text);
}

bool Converter2::execute(const QString& program, const QStringList& arguments, const QByteArray& input,
                         QByteArray* out, QByteArray* err) {
  return execute_in(program, arguments, input, out, err, QProcessEnvironment::systemEnvironment());
}

bool Converter2::execute_in(const QString& program, const QStringList& arguments, const QByteArray& input,
                            QByteArray* out, QByteArray* err, const QProcessEnvironment& environment) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.setProcessEnvironment(environment);
  auto fail = [&](const char* text) {
    log(QString::fromLatin1(text));
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(kLimitMs);
    }
    return false;
  };
  p.start(program, arguments);
  if (program.isEmpty() || !p.waitForStarted(kLimitMs)) return fail("failed to execute script");
  if (!input.isEmpty()) {
    if (p.write(input) != input.size()) return fail("failed to write stdin string");
    if (!p.waitForBytesWritten(kLimitMs)) return fail("failed to flush stdin string");
  }
  if (!p.waitForFinished(kLimitMs)) return fail("execute timeout");
  last_exit_ = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  if (out) *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return true;
}

bool Converter2::run(QStringList arguments, const QByteArray& input, QByteArray* out, QString* error,
                     const QString* password) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (password) env.insert(QString::fromLatin1(kPasswordVariable), *password);  // set even when empty
  QByteArray err;
  const bool ran = execute_in(program_, arguments, input, out, &err, env);
  if (error) *error = error_text(err);
  return ran;
}

bool Converter2::version3() {
  if (version_ == 0) {
    QByteArray out;
    QString error;
    version_ = run({QStringLiteral("version")}, {}, &out, &error) && out.startsWith("OpenSSL 3") ? 3 : 1;
  }
  return version_ == 3;
}

// A PKCS#12 run, once more with -legacy when 3.x refuses old algorithms.
bool Converter2::run_pkcs12(const QStringList& arguments, QByteArray* out, QString* error, const QString* password) {
  if (!run(arguments, {}, out, error, password)) return false;
  if (version3() && error->contains(QStringLiteral("unsupported")))
    return run(QStringList(arguments) << QStringLiteral("-legacy"), {}, out, error, password);
  return true;
}

bool Converter2::mac_verified(const QString& error) const {
  if (version_ != 3) return error.contains(QStringLiteral("MAC verified OK"));
  return last_exit_ == 0 && !error.contains(QStringLiteral(":error:")) &&
         !error.contains(QStringLiteral("Mac verify error"));
}

bool Converter2::isPkcs12(const QString& file) {
  QString error;
  QByteArray out;
  const QStringList args = {QStringLiteral("pkcs12"), QStringLiteral("-in"), file, QStringLiteral("-nokeys"),
                            QStringLiteral("-password"), QString::fromLatin1(kProbePassword), QStringLiteral("-info")};
  if (!run_pkcs12(args, &out, &error, nullptr)) return false;
  if (error.contains(QStringLiteral("MAC Iteration"))) return true;
  if (!version3()) return false;
  for (const QString& line : error.split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("MAC:")) && line.contains(QStringLiteral("Iteration"))) return true;
  return false;
}

bool Converter2::isCertificatePem(const QString& file) {
  QString error;
  return run({QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("pem"), QStringLiteral("-in"), file,
              QStringLiteral("-noout")},
             {}, nullptr, &error) &&
         !error.contains(QStringLiteral(":error:"));
}

bool Converter2::isPrivateKeyPem(const QString& file, bool* needsPassword) {
  QString error;
  *needsPassword = false;
  if (!run({QStringLiteral("rsa"), QStringLiteral("-in"), file, QStringLiteral("-passin"), QStringLiteral("pass:")},
           {}, nullptr, &error))
    return false;
  if (error.contains(QStringLiteral("bad password read")) ||
      (version3() && error.contains(QStringLiteral("bad decrypt")))) {
    *needsPassword = true;
    return true;
  }
  return error.contains(QStringLiteral("writing RSA key"));
}

bool Converter2::loadCertificatePem(const QString& file, QByteArray* pem) {
  QString error;
  return run({QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("pem"), QStringLiteral("-in"), file,
              QStringLiteral("-outform"), QStringLiteral("pem"), QStringLiteral("-text")},
             {}, pem, &error) &&
         !error.contains(QStringLiteral(":error:"));
}

bool Converter2::loadPrivateKeyPem(const QString& file, const QString& password, QByteArray* pem) {
  QString error;
  if (!run({QStringLiteral("rsa"), QStringLiteral("-text"), QStringLiteral("-inform"), QStringLiteral("pem"),
            QStringLiteral("-in"), file, QStringLiteral("-passin"), QStringLiteral("env:") + kPasswordVariable},
           {}, pem, &error, &password))
    return false;
  if (error.contains(QStringLiteral("bad decrypt")) || error.contains(QStringLiteral("bad password read"))) {
    log(QStringLiteral("wrong private key password"));
    return false;
  }
  return error.contains(QStringLiteral("writing RSA key"));
}

bool Converter2::exportPkcs12(const QString& file, QByteArray* certificates, QByteArray* key) {
  QString password;
  if (!questions_.askImportPassword(&password)) {
    log(QStringLiteral("canceled"));
    return false;
  }
  const QString pass = QStringLiteral("env:") + kPasswordVariable;
  QString error;
  if (!run_pkcs12({QStringLiteral("pkcs12"), QStringLiteral("-in"), file, QStringLiteral("-nokeys"),
                   QStringLiteral("-password"), pass},
                  certificates, &error, &password)) {
    log(QStringLiteral("unable to export certificate(s)"));
  } else if (!mac_verified(error)) {
    log(error);
    return false;
  }
  if (!run_pkcs12({QStringLiteral("pkcs12"), QStringLiteral("-in"), file, QStringLiteral("-nocerts"),
                   QStringLiteral("-password"), pass, QStringLiteral("-nodes")},
                  key, &error, &password)) {
    log(QStringLiteral("unable to export private key"));
    return false;
  }
  if (!mac_verified(error)) {
    log(error);
    return false;
  }
  return true;
}

bool Converter2::certificatesToDer(const QByteArray& pem, QList<QByteArray>* ders) {
  ders->clear();
  // Counted first: a bundle's count byte holds at most 254 certificates.
  int blocks = 0;
  for (int at = pem.indexOf(kBegin); at >= 0 && pem.indexOf(kEnd, at + kBegin.size()) >= 0;
       at = pem.indexOf(kBegin, pem.indexOf(kEnd, at + kBegin.size()) + kEnd.size()))
    ++blocks;
  if (blocks > kMaxCertificates) {
    log(QStringLiteral("a bundle holds at most %1 certificates").arg(kMaxCertificates));
    return false;
  }
  for (int from = 0;;) {
    const int begin = pem.indexOf(kBegin, from);
    if (begin < 0) break;
    const int end = pem.indexOf(kEnd, begin + kBegin.size());
    if (end < 0) break;
    const QByteArray block = pem.mid(begin, end + kEnd.size() - begin);
    QByteArray der;
    QString error;
    if (!run({QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("PEM"), QStringLiteral("-outform"),
              QStringLiteral("der")},
             block, &der, &error) ||
        der.isEmpty()) {
      log(QStringLiteral("unable to convert PEM cert to DER"));
      return false;
    }
    ders->append(der);
    log(QStringLiteral("Certificate #%1 found").arg(ders->size()));
    from = end + kEnd.size();
  }
  return !ders->isEmpty();
}

bool Converter2::keyToDer(const QByteArray& pem, QByteArray* der) {
  QStringList args = {QStringLiteral("rsa"), QStringLiteral("-inform"), QStringLiteral("PEM"), QStringLiteral("-outform"),
                      QStringLiteral("der")};
  if (version3()) args << QStringLiteral("-traditional");  // the RSA key itself, as 1.x writes it
  QString error;
  if (!run(args, pem, der, &error) || der->isEmpty() || !error.contains(QStringLiteral("writing RSA"))) {
    log(QStringLiteral("unable to convert PEM key to DER"));
    return false;
  }
  log(QStringLiteral("Key found"));
  return true;
}

bool Converter2::writeEapFile(const QString& path, const QList<QByteArray>& certificates, const QByteArray& key) {
  if (certificates.size() > kMaxCertificates) {
    log(QStringLiteral("a bundle holds at most %1 certificates").arg(kMaxCertificates));
    return false;
  }
  for (const QByteArray& der : certificates + QList<QByteArray>{key})
    if (der.size() > kMaxEntry) {
      log(QStringLiteral("a bundle entry holds less than 16 MB"));
      return false;
    }
  QByteArray entries;
  for (const QByteArray& der : certificates) append_entry(entries, der);
  if (options_.exportDer && !exportDerFiles(path, certificates, entries, key)) return false;
  append_entry(entries, key);
  uint8_t sub[EAP_DATA_HDR_SIZE] = {};
  sub[EAP_ENTRY_COUNT_OFFSET] = static_cast<uint8_t>(certificates.size() + 1);
  const QByteArray sha1 = QCryptographicHash::hash(entries, QCryptographicHash::Sha1);
  std::memcpy(sub + EAP_SHA1_OFFSET, sha1.constData(), 20);
  int rc = qe::package::kEapOk;
  const QString error = write_output(path, Access::Private, [&](int fd) {
    // The writer opens by name: this name is the new file itself, whatever happens in its folder.
    const QByteArray own = "/proc/self/fd/" + QByteArray::number(fd);
    rc = qe::package::write_eap_package(own.constData(), sub, reinterpret_cast<const uint8_t*>(entries.constData()),
                                        static_cast<size_t>(entries.size()));
    return rc == qe::package::kEapOk ? QString() : eap_result_text(rc, path);
  });
  if (error.isEmpty()) return true;
  log(rc == qe::package::kEapOk ? QStringLiteral("unable to create %1 file: %2").arg(path, error) : error);
  return false;
}

// The certificates are public: a file that cannot be written is logged and
// skipped. The key file holds the secret: not writing it is a failure.
bool Converter2::exportDerFiles(const QString& path, const QList<QByteArray>& certificates, const QByteArray& entries,
                                const QByteArray& key) {
  auto write = [this](const QString& name, Access access, const QByteArray& bytes) {
    const QString error = write_output(name, access, bytes);
    if (!error.isEmpty()) log(QStringLiteral("unable to create %1 file: %2").arg(name, error));
    return error.isEmpty();
  };
  for (int i = 0; i < certificates.size(); ++i)
    write(path + QStringLiteral("_cert") + QString::number(i + 1) + QStringLiteral(".der"), Access::Ordinary,
          certificates[i]);
  write(path + QStringLiteral(".raw"), Access::Ordinary, entries);
  return write(path + QStringLiteral("_key.der"), Access::Private, key);
}

bool Converter2::convert(const QStringList& files) {
  log_.clear();
  auto failed = [this] {
    log(QStringLiteral("failed to create EAP file"));
    return false;
  };
  int pkcs12 = -1, certificate = -1, key = -1;
  bool key_needs_password = false;
  for (int i = 0; i < files.size(); ++i) {
    log(QStringLiteral("Input: %1").arg(files[i]));
    bool needs = false;
    if (isPkcs12(files[i]) && pkcs12 < 0) pkcs12 = i;
    if (isCertificatePem(files[i]) && certificate < 0) certificate = i;
    if (isPrivateKeyPem(files[i], &needs) && key < 0) {
      key = i;
      key_needs_password = needs;
    }
  }
  QByteArray certificate_pem, key_pem;
  if (pkcs12 >= 0) {
    log(QStringLiteral("PFX/P12 file detected"));
    if (!exportPkcs12(files[pkcs12], &certificate_pem, &key_pem)) return failed();
  } else {
    if (key >= 0 && certificate < 0) log(QStringLiteral("certificate PEM missing"));
    if (certificate >= 0 && key < 0) log(QStringLiteral("private key PEM missing"));
    if (certificate < 0 && key < 0) log(QStringLiteral("unknow certificate file format"));
    if (certificate < 0 || key < 0) return failed();
    QString password;
    if (key_needs_password && !questions_.askImportPassword(&password)) {
      log(QStringLiteral("canceled"));
      return failed();
    }
    if (!loadCertificatePem(files[certificate], &certificate_pem)) {
      log(QStringLiteral("unable to load certificate file"));
      return failed();
    }
    if (!loadPrivateKeyPem(files[key], password, &key_pem)) {
      log(QStringLiteral("unable to load private key file"));
      return failed();
    }
  }
  QList<QByteArray> ders;
  QByteArray key_der;
  if (!certificatesToDer(certificate_pem, &ders) || !keyToDer(key_pem, &key_der)) return failed();
  const QString path = questions_.saveFileName(QStringLiteral("Save File"), g_last_save_directory,
                                               QStringLiteral("All files (*.eap)"));
  if (path.isEmpty()) return failed();
  const bool written = writeEapFile(path, ders, key_der);
  const QFileInfo info(path);
  // Names are joined, never formatted: a '%' with a digit in the user's name is text.
  const QString stem = info.absolutePath() + QStringLiteral("//") + info.completeBaseName() + QLatin1Char('_');
  if (options_.exportEap)
    for (int i = 0; i < ders.size(); ++i)
      (void)writeEapFile(stem + QString::number(i + 1) + QStringLiteral(".eap"), {ders[i]}, key_der);
  g_last_save_directory = info.absolutePath();
  if (!written) return failed();
  log(QStringLiteral("EAP file successfully created"));
  return true;
}

}  // namespace qe::converter
