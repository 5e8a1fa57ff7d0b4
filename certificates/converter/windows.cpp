// The converter's windows.
#include "certificates/converter/windows.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The logo lives in a static library's resources: registered by hand.
static void init_resources() { Q_INIT_RESOURCE(tandrelcert); }

namespace qe::converter {

namespace {

constexpr int kMaxFiles = 2;

QLabel* bold_label(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QPlainTextEdit* view(const char* name, const char* tip, QWidget* parent) {
  auto* v = new QPlainTextEdit(parent);
  v->setObjectName(QString::fromLatin1(name));
  v->setReadOnly(true);
  v->setUndoRedoEnabled(false);
  v->setTextInteractionFlags(Qt::NoTextInteraction);
  v->setToolTip(QString::fromLatin1(tip));
  return v;
}

QPushButton* button(const QString& text, const char* name, const QKeySequence& key, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  if (!key.isEmpty()) b->setShortcut(key);
  return b;
}

QAction* action(const QString& text, const char* name, const QKeySequence& key, QObject* parent) {
  auto* a = new QAction(text, parent);
  a->setObjectName(QString::fromLatin1(name));
  a->setShortcut(key);
  return a;
}

bool convertible(const QString& path) {
  const QString lower = path.toLower();
  return lower.endsWith(QStringLiteral("pem")) || lower.endsWith(QStringLiteral("pfx")) ||
         lower.endsWith(QStringLiteral("p12"));
}

}  // namespace

ConverterOptions options_from_arguments(const QStringList& arguments) {
  ConverterOptions o;
  for (const QString& a : arguments) {
    if (a.compare(QStringLiteral("-exportDER"), Qt::CaseInsensitive) == 0) o.exportDer = true;
    if (a.compare(QStringLiteral("-exportEAP"), Qt::CaseInsensitive) == 0) o.exportEap = true;
  }
  return o;
}

bool askImportPassword(QString* password) {
  InputPassword dialog;
  dialog.setLabel(QStringLiteral("Enter import Password"));
  dialog.exec();
  *password = dialog.password();
  return !dialog.cancelled();
}

bool QtDialogs::askImportPassword(QString* password) { return qe::converter::askImportPassword(password); }

QString QtDialogs::saveFileName(const QString& title, const QString& directory, const QString& filter) {
  return QFileDialog::getSaveFileName(nullptr, title, directory, filter);
}

QStringList QtDialogs::openFileNames(const QString& title, const QString& directory, const QString& filter) {
  return QFileDialog::getOpenFileNames(nullptr, title, directory, filter);
}

void QtDialogs::warning(const QString& text) { QMessageBox::warning(nullptr, QString(), text); }

InputPassword::InputPassword(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("OVT Cert"));
  setFixedSize(340, 120);
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("inputLabel"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("passwordEdit"));
  edit_->setEchoMode(QLineEdit::Password);
  show_ = new QCheckBox(QStringLiteral("show input"), this);
  show_->setObjectName(QStringLiteral("showCheckBox"));
  auto* enter = new QPushButton(QStringLiteral("Enter"), this);
  enter->setObjectName(QStringLiteral("passwordButton"));
  enter->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setAutoDefault(false);
  for (QWidget* w : {static_cast<QWidget*>(label_), static_cast<QWidget*>(edit_), static_cast<QWidget*>(show_),
                     static_cast<QWidget*>(enter), static_cast<QWidget*>(cancel)})
    layout->addWidget(w);
  QMetaObject::connectSlotsByName(this);
}

void InputPassword::setLabel(const QString& text) { label_->setText(text); }
void InputPassword::on_passwordButton_clicked() { getPassInput(); }
void InputPassword::on_passwordEdit_returnPressed() { getPassInput(); }
void InputPassword::on_showCheckBox_clicked() {
  edit_->setEchoMode(show_->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}
void InputPassword::on_cancelButton_clicked() {
  cancelled_ = true;
  close();
}

void InputPassword::getPassInput() {
  if (edit_->text().size() < 4) return;
  password_ = edit_->text();
  accept();
}

InfoWindow::InfoWindow(QWidget* parent) : QWidget(parent) {
  init_resources();
  setWindowTitle(QString::fromLatin1(kWindowTitle));
  setFixedSize(350, 220);
  auto* layout = new QVBoxLayout(this);
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setStyleSheet(QStringLiteral("background-image: url(:/images/halvorn_logo.png);"));
  auto* info = new QLabel(this);
  info->setObjectName(QStringLiteral("info"));
  info->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  info->setText(QStringLiteral("TandrelCert 4711-0815\nVersion: $VER$\nHalvorn Tool Group")
                    .replace(QStringLiteral("$VER$"), QString::fromLatin1(kBuildVersion)));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closePushButton"));
  close->setShortcut(QKeySequence(Qt::Key_Escape));
  layout->addWidget(logo);
  layout->addWidget(info);
  layout->addWidget(close);
  QMetaObject::connectSlotsByName(this);
}

void InfoWindow::on_closePushButton_clicked() { close(); }

MainWindow::MainWindow(WindowDialogs& dialogs, ConverterOptions options, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), options_(options) {
  setWindowTitle(QString::fromLatin1(kWindowTitle) + QStringLiteral(" ") + QString::fromLatin1(kProgramVersion));
  resize(500, 350);
  setMinimumSize(500, 350);
  setAcceptDrops(true);
  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  grid->setSpacing(6);
  grid->setContentsMargins(11, 11, 11, 11);
  fileEdit_ = view("fileEdit", "<html><head/><body><p>Drag &amp; Drop supports  p12, pfx and pem files</p></body></html>",
                   central);
  logEdit_ = view("logEdit", "<html><head/><body><p>Openssl output</p></body></html>", central);
  grid->addWidget(bold_label(QStringLiteral("Loaded / dropped files"), "labelSelectedFiles", central), 0, 0);
  grid->addWidget(fileEdit_, 2, 0, 3, 1);
  grid->addWidget(button(QStringLiteral("New"), "newButton", {}, central), 2, 1);
  grid->addWidget(button(QStringLiteral("Load"), "loadButton", QKeySequence(QStringLiteral("Ctrl+L")), central), 3, 1);
  grid->addWidget(button(QStringLiteral("Generate"), "convertButton", QKeySequence(QStringLiteral("Ctrl+G")), central),
                  4, 1);
  grid->addWidget(bold_label(QStringLiteral("Log"), "labelLog", central), 5, 0);
  grid->addWidget(logEdit_, 6, 0, 1, 2);
  setCentralWidget(central);
  QMenu* menu = menuBar()->addMenu(QStringLiteral("Menu"));
  menu->setObjectName(QStringLiteral("menuMenu"));
  menu->addAction(action(QStringLiteral("New"), "actionNew", QKeySequence(QStringLiteral("Ctrl+N")), this));
  menu->addSeparator();
  menu->addAction(action(QStringLiteral("Quit"), "actionQuit", QKeySequence(QStringLiteral("Ctrl+Q")), this));
  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("menuInfo"));
  help->addAction(action(QStringLiteral("Info"), "actionInfo", QKeySequence(Qt::Key_F1), this));
  addAction(action(QStringLiteral("Save OVT File..."), "actionSave_as", QKeySequence(QStringLiteral("Ctrl+S")), this));
  QMetaObject::connectSlotsByName(this);
}

void MainWindow::clear_files() {
  files_.clear();
  fileEdit_->clear();
}

void MainWindow::add_file(const QString& path) {
  files_.append(path);
  fileEdit_->appendPlainText(path);
}

void MainWindow::on_newButton_clicked() {
  clear_files();
  logEdit_->clear();
}

void MainWindow::on_actionNew_triggered() { on_newButton_clicked(); }

void MainWindow::on_loadButton_clicked() {
  const QStringList chosen = dialogs_.openFileNames(QStringLiteral("Select one or more files to open"),
                                                    last_directory_, QStringLiteral("All files (*.pem *.pfx *.p12)"));
  if (chosen.isEmpty()) return;
  last_directory_ = QFileInfo(chosen.first()).absolutePath();
  if (files_.size() + chosen.size() > kMaxFiles) {
    OutputMaxFileSize();
    return;
  }
  for (const QString& path : chosen) add_file(path);
}

void MainWindow::on_convertButton_clicked() {
  if (files_.isEmpty()) return;
  Converter2 converter(dialogs_, options_);
  logEdit_->clear();
  converter.convert(files_);
  clear_files();
  for (const QString& line : converter.logLines()) logEdit_->appendPlainText(line);
  setFocus();
}

void MainWindow::on_actionQuit_triggered() { close(); }

void MainWindow::on_actionInfo_triggered() {
  auto* info = new InfoWindow;
  info->setAttribute(Qt::WA_DeleteOnClose);
  info->show();
}

void MainWindow::OutputMaxFileSize() { dialogs_.warning(QStringLiteral("Maximum two files are allowed")); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) paths.append(url.toLocalFile());
  dropPaths(paths);
}

void MainWindow::dropPaths(const QStringList& paths) {
  for (const QString& path : paths) {
    if (!convertible(path)) continue;  // ignored without a message
    if (files_.size() < kMaxFiles)
      add_file(path);
    else
      OutputMaxFileSize();
  }
}

}  // namespace qe::converter
