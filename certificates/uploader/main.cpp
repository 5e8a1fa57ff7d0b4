// TandrelService: a certificate packed for a tool, saved or uploaded at once.
#include <QApplication>

#include "certificates/uploader/service_dialog.h"
#include "certificates/uploader/tool_connection.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qe::uploader::uploader_startup();
  int result;
  {
    qe::uploader::QtServiceDialogs dialogs;
    qe::uploader::COVTServiceDlg dialog(dialogs);
    result = dialog.exec();
  }
  qe::uploader::uploader_cleanup();
  return result;
}
