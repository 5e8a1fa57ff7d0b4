// The uploader's window: port, certificate and password, saving the package
// or uploading it to a tool, and its about box.
#pragma once

#include <QDialog>
#include <QString>

#include "certificates/uploader/tool_connection.h"
#include "certificates/uploader/uploader_report.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;

namespace qe::uploader {

constexpr const char* kDialogCaption = "Tandrel Cert";
constexpr const char* kBuildVersion = "2.1-14-gdf3c4a6";

// What the dialog asks its user; the program gives it the real dialogs,
// tests their answers.
class ServiceDialogs {
 public:
  virtual ~ServiceDialogs() = default;
  // The chosen path, empty when cancelled.
  virtual QString openFileName(const QString& filter, const QString& suffix) = 0;
  virtual QString saveFileName(const QString& initial, const QString& filter, const QString& suffix) = 0;
  virtual void message(const QString& title, const QString& text, Icon icon) = 0;
};

class QtServiceDialogs : public ServiceDialogs {
 public:
  QString openFileName(const QString& filter, const QString& suffix) override;
  QString saveFileName(const QString& initial, const QString& filter, const QString& suffix) override;
  void message(const QString& title, const QString& text, Icon icon) override;
};

class COVTServiceDlg : public QDialog, private UploaderReport {
  Q_OBJECT
 public:
  explicit COVTServiceDlg(ServiceDialogs& dialogs, QWidget* parent = nullptr);
  ~COVTServiceDlg() override;

  uint32_t port() const { return port_; }
  const char* portString() const { return connection_.PortString(); }
  QString messageTitle() const { return title_; }

 public slots:
  void OnSelchangePort();
  void OnBrowse();
  void OnVisible();
  void OnAbout();
  void save_cert_package();
  void upload_cert_package();
  // Enter and Escape close nothing.
  void accept() override {}
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void build_menu();
  void FillPortList();
  void message(const char* title, const char* text, Icon icon) override;
  void progress(int position, int range) override;
  void PumpMessages();

  ServiceDialogs& dialogs_;
  ToolConnection connection_;
  uint32_t port_ = 0;
  QString title_;
  QComboBox* ports_ = nullptr;
  QLineEdit* certificate_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* visible_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool uploading_ = false;
};

// The about box, modal from Help, About.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// A rectangle in dialog units, in pixels of `font`: a unit is a quarter of its
// average character width across and an eighth of its height down.
QRect dialog_rect(const QFont& font, int x, int y, int w, int h);

}  // namespace qe::uploader
