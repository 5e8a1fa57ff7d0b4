// TandrelCert: certificates and their keys to ".eap" bundles.
#include <QApplication>

#include "certificates/converter/windows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const qe::converter::ConverterOptions options = qe::converter::options_from_arguments(app.arguments());
  qe::converter::QtDialogs dialogs;
  qe::converter::MainWindow window(dialogs, options);
  window.show();
  return app.exec();
}
