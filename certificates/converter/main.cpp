// TandrelCert: certificates and their keys to ".eap" bundles.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "certificates/converter/windows.h"

namespace {

constexpr char kUsage[] =
    "usage: TandrelCert [-exportDER] [-exportEAP]\n"
    "  -exportDER  also writes the certificates, the key and the bundle's entries as\n"
    "              <bundle>_cert<n>.der, <bundle>_key.der and <bundle>.raw\n"
    "  -exportEAP  also writes one bundle per certificate, <bundle>_<n>.eap\n"
    "  -?          shows this text and opens no window\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts: the text needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-?") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  QApplication app(argc, argv);
  const qe::converter::ConverterOptions options = qe::converter::options_from_arguments(app.arguments());
  qe::converter::QtDialogs dialogs;
  qe::converter::MainWindow window(dialogs, options);
  window.show();
  return app.exec();
}
