// The certificate converter's work: find out what the loaded files are,
// take the certificates and the RSA key out of them with the outside program
// openssl, and write an ".eap" certificate bundle.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qe::converter {

// The converter's three questions; the window asks them with its dialogs.
class ConverterQuestions {
 public:
  virtual ~ConverterQuestions() = default;
  // False when cancelled.
  virtual bool askImportPassword(QString* password) = 0;
  // The chosen path, or empty.
  virtual QString saveFileName(const QString& title, const QString& directory, const QString& filter) = 0;
};

struct ConverterOptions {
  bool exportDer = false;  // -exportDER
  bool exportEap = false;  // -exportEAP: one bundle per certificate too
};

// openssl beside the program ("openssl/openssl" in its directory) when an
// installation ships one, else from the absolute entries of PATH; never from
// the working directory. Empty when there is none.
QString openssl_program();

class Converter2 {
 public:
  Converter2(ConverterQuestions& questions, ConverterOptions options = {});
  bool convert(const QStringList& files);
  void log(const QString& text);
  const QStringList& logLines() const { return log_; }
  bool execute(const QString& program, const QStringList& arguments, const QByteArray& input, QByteArray* out,
               QByteArray* err);

  // The steps; public for their tests.
  bool isPkcs12(const QString& file);
  bool isCertificatePem(const QString& file);
  bool isPrivateKeyPem(const QString& file, bool* needsPassword);
  bool loadCertificatePem(const QString& file, QByteArray* pem);
  bool loadPrivateKeyPem(const QString& file, const QString& password, QByteArray* pem);
  bool exportPkcs12(const QString& file, QByteArray* certificates, QByteArray* key);
  bool certificatesToDer(const QByteArray& pem, QList<QByteArray>* ders);
  bool keyToDer(const QByteArray& pem, QByteArray* der);
  bool writeEapFile(const QString& path, const QList<QByteArray>& certificates, const QByteArray& key);

 private:
  // Runs openssl; `password`, when given, travels in the child's environment.
  bool run(QStringList arguments, const QByteArray& input, QByteArray* out, QString* error,
           const QString* password = nullptr);
  bool execute_in(const QString& program, const QStringList& arguments, const QByteArray& input, QByteArray* out,
                  QByteArray* err, const QProcessEnvironment& environment);
  bool run_pkcs12(const QStringList& arguments, QByteArray* out, QString* error, const QString* password);
  bool mac_verified(const QString& error) const;
  bool version3();
  bool exportDerFiles(const QString& path, const QList<QByteArray>& certificates, const QByteArray& entries,
                      const QByteArray& key);

  ConverterQuestions& questions_;
  ConverterOptions options_;
  QStringList log_;
  QString program_;
  int version_ = 0;  // 0: not asked yet, 1: 1.x, 3: 3.x
  int last_exit_ = 0;
};

}  // namespace qe::converter
