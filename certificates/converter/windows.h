// The converter's windows: the main window, the info window and the
// password dialog.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>

#include "certificates/converter/converter2.h"

class QLabel;
class QLineEdit;
class QCheckBox;
class QPlainTextEdit;

namespace qe::converter {

constexpr const char* kWindowTitle = "TandrelCert";
constexpr const char* kProgramVersion = "1.0-37";
constexpr const char* kBuildVersion = "1.0-37-ge8d4813";

// The program's flags from its command line ("-exportDER", "-exportEAP", any
// case, any position).
ConverterOptions options_from_arguments(const QStringList& arguments);

// What the main window asks its user; the program gives it the dialogs,
// tests give it their answers.
class WindowDialogs : public ConverterQuestions {
 public:
  virtual QStringList openFileNames(const QString& title, const QString& directory, const QString& filter) = 0;
  virtual void warning(const QString& text) = 0;
};

// The dialogs themselves.
class QtDialogs : public WindowDialogs {
 public:
  bool askImportPassword(QString* password) override;
  QString saveFileName(const QString& title, const QString& directory, const QString& filter) override;
  QStringList openFileNames(const QString& title, const QString& directory, const QString& filter) override;
  void warning(const QString& text) override;
};

// "Enter import Password": the password and true, or false when cancelled.
bool askImportPassword(QString* password);

class InputPassword : public QDialog {
  Q_OBJECT
 public:
  explicit InputPassword(QWidget* parent = nullptr);
  QString password() const { return password_; }
  bool cancelled() const { return cancelled_; }
  void setLabel(const QString& text);

 private slots:
  void on_passwordButton_clicked();
  void on_passwordEdit_returnPressed();
  void on_showCheckBox_clicked();
  void on_cancelButton_clicked();

 private:
  void getPassInput();
  QLabel* label_;
  QLineEdit* edit_;
  QCheckBox* show_;
  QString password_;
  bool cancelled_ = false;
};

class InfoWindow : public QWidget {
  Q_OBJECT
 public:
  explicit InfoWindow(QWidget* parent = nullptr);

 private slots:
  void on_closePushButton_clicked();
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(WindowDialogs& dialogs, ConverterOptions options, QWidget* parent = nullptr);
  const QStringList& files() const { return files_; }
  // A drop of these local paths.
  void dropPaths(const QStringList& paths);

 public slots:
  void on_newButton_clicked();
  void on_actionNew_triggered();
  void on_loadButton_clicked();
  void on_convertButton_clicked();
  void on_actionQuit_triggered();
  void on_actionInfo_triggered();
  void OutputMaxFileSize();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void clear_files();
  void add_file(const QString& path);
  WindowDialogs& dialogs_;
  ConverterOptions options_;
  QStringList files_;
  QString last_directory_ = QStringLiteral("/");
  QPlainTextEdit* fileEdit_;
  QPlainTextEdit* logEdit_;
};

}  // namespace qe::converter
