// The uploader's window.
#include "certificates/uploader/service_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "certificates/uploader/cert_upload.h"
#include "certificates/uploader/package_file.h"
#include "certificates/uploader/port_list.h"

static void init_resources() { Q_INIT_RESOURCE(tandrelservice); }

namespace qe::uploader {

namespace {

const QString kCertificateFilter = QStringLiteral("p12 certificate (*.p12);;All Files (*)");
const QString kPackageFilter = QStringLiteral("ovt file (*.ovt);;All Files (*)");

// The mask character first seen, kept for the program's life.
QChar g_mask_char;

template <class W>
W* control(QWidget* parent, const char* name, const QRect& rect) {
  auto* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(rect);
  return w;
}

QPushButton* push_button(QWidget* parent, const char* name, const char* text, const QRect& rect) {
  auto* b = control<QPushButton>(parent, name, rect);
  b->setText(QString::fromLatin1(text));
  // Enter clicks no button: the dialog has no default one.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

bool is_input(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    case QEvent::Close:
      return e->spontaneous();
    default:
      return false;
  }
}

// While an upload runs, input is dropped, not deferred: a click made then
// must not act once the upload is over.
class DropInput : public QObject {
 public:
  DropInput() { qApp->installEventFilter(this); }
  ~DropInput() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override { return is_input(e); }
};

}  // namespace

QRect dialog_rect(const QFont& font, int x, int y, int w, int h) {
  const QFontMetrics m(font);
  const int across = std::max(1, m.averageCharWidth()), down = std::max(1, m.height());
  auto ax = [&](int v) { return (v * across + 2) / 4; };
  auto dy = [&](int v) { return (v * down + 4) / 8; };
  return QRect(ax(x), dy(y), ax(w), dy(h));
}

QString QtServiceDialogs::openFileName(const QString& filter, const QString& suffix) {
  QFileDialog d(nullptr, QString(), QString(), filter);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  d.setDefaultSuffix(suffix);
  return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

QString QtServiceDialogs::saveFileName(const QString& initial, const QString& filter, const QString& suffix) {
  QFileDialog d(nullptr, QString(), initial, filter);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setDefaultSuffix(suffix);
  d.selectFile(initial);
  return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

void QtServiceDialogs::message(const QString& title, const QString& text, Icon icon) {
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box.exec();
}

COVTServiceDlg::COVTServiceDlg(ServiceDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
  init_resources();
  setObjectName(QStringLiteral("serviceDialog"));
  setWindowIcon(QIcon(QStringLiteral(":/tandrelservice.xpm")));
  build_menu();
  build_controls();
  progress_->setRange(0, 1);
  progress_->setValue(0);
  title_ = QString::fromLatin1(kDialogCaption) + QStringLiteral(" - ") + QString::fromLatin1(kBuildVersion);
  setWindowTitle(title_);
  FillPortList();
}

COVTServiceDlg::~COVTServiceDlg() = default;

void COVTServiceDlg::build_menu() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName(QStringLiteral("menuBar"));
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("menuFile"));
  QAction* exit = file->addAction(QStringLiteral("E&xit\tAlt-F4"));
  exit->setObjectName(QStringLiteral("actionExit"));
  connect(exit, &QAction::triggered, this, [this] { done(0); });
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("menuHelp"));
  QAction* about = help->addAction(QStringLiteral("&About"));
  about->setObjectName(QStringLiteral("actionAbout"));
  connect(about, &QAction::triggered, this, &COVTServiceDlg::OnAbout);
  bar->adjustSize();
}

void COVTServiceDlg::build_controls() {
  const int top = findChild<QMenuBar*>()->sizeHint().height();
  auto* body = new QWidget(this);
  body->setGeometry(QRect(QPoint(0, top), dialog_rect(font(), 0, 0, 377, 132).size()));
  auto at = [&](int x, int y, int w, int h) { return dialog_rect(font(), x, y, w, h); };

  auto* serial = control<QGroupBox>(body, "serialGroup", at(6, 6, 366, 30));
  serial->setTitle(QStringLiteral("Serial Port"));
  // The template's height is the open list's; closed, the box has its own.
  ports_ = control<QComboBox>(body, "portList", at(12, 18, 354, 189));
  ports_->resize(ports_->width(), ports_->sizeHint().height());
  ports_->setMaxVisibleItems(14);
  auto* cert = control<QGroupBox>(body, "certificateGroup", at(6, 42, 366, 60));
  cert->setTitle(QStringLiteral("p12 Certificate"));
  certificate_ = control<QLineEdit>(body, "certificateEdit", at(12, 54, 300, 12));
  auto* browse = push_button(body, "browseButton", "Browse", at(318, 54, 50, 14));
  auto* label = control<QLabel>(body, "passwordLabel", at(12, 72, 353, 8));
  label->setText(QStringLiteral("Password (Optional)"));
  password_ = control<QLineEdit>(body, "passwordEdit", at(12, 84, 300, 12));
  password_->setEchoMode(QLineEdit::Password);
  visible_ = control<QCheckBox>(body, "visibleCheck", at(318, 84, 48, 12));
  visible_->setText(QStringLiteral("Visible"));
  progress_ = control<QProgressBar>(body, "progressBar", at(6, 108, 252, 14));
  progress_->setTextVisible(false);
  auto* save = push_button(body, "saveButton", "Save", at(264, 108, 50, 14));
  auto* upload = push_button(body, "uploadButton", "Upload", at(318, 108, 50, 14));
  // The group boxes stay behind the controls they frame.
  serial->lower();
  cert->lower();
  setFixedSize(body->width(), top + body->height());

  connect(ports_, qOverload<int>(&QComboBox::activated), this, &COVTServiceDlg::OnSelchangePort);
  connect(browse, &QPushButton::clicked, this, &COVTServiceDlg::OnBrowse);
  connect(visible_, &QCheckBox::clicked, this, &COVTServiceDlg::OnVisible);
  connect(save, &QPushButton::clicked, this, &COVTServiceDlg::save_cert_package);
  connect(upload, &QPushButton::clicked, this, &COVTServiceDlg::upload_cert_package);
}

void COVTServiceDlg::FillPortList() {
  ports_->clear();
  for (const PortListEntry& e : port_list()) ports_->addItem(QString::fromLocal8Bit(e.text.c_str()), e.number);
  if (ports_->currentIndex() < 0 && ports_->count() > 0) ports_->setCurrentIndex(0);
  port_ = static_cast<uint32_t>(ports_->currentData().toInt());
}

void COVTServiceDlg::OnSelchangePort() {
  port_ = ports_->currentIndex() < 0 ? 0 : static_cast<uint32_t>(ports_->currentData().toInt());
  GetPortString(connection_, port_);
}

void COVTServiceDlg::OnBrowse() {
  const QString path = dialogs_.openFileName(kCertificateFilter, QStringLiteral("ovt"));
  if (!path.isEmpty()) certificate_->setText(path);
}

void COVTServiceDlg::OnVisible() {
  if (visible_->isChecked()) {
    if (g_mask_char.isNull())
      g_mask_char = QChar(password_->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password_));
    password_->setEchoMode(QLineEdit::Normal);
  } else {
    const QChar mask = g_mask_char.isNull() ? QChar(u'*') : g_mask_char;
    password_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1 }").arg(mask.unicode()));
    password_->setEchoMode(QLineEdit::Password);
  }
  password_->repaint();
}

void COVTServiceDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void COVTServiceDlg::save_cert_package() {
  const std::string certificate = certificate_->text().toLocal8Bit().toStdString();
  const std::string password = password_->text().toLocal8Bit().toStdString();
  const std::vector<uint8_t> package = build_package(certificate, password, *this);
  if (package.empty()) return;
  const QString target = dialogs_.saveFileName(certificate_->text() + QStringLiteral(".ovt"), kPackageFilter,
                                               QStringLiteral("ovt"));
  if (target.isEmpty()) return;
  if (const char* failure = write_package_file(target.toLocal8Bit().toStdString(), package))
    dialogs_.message(title_, QString::fromLatin1(failure), Icon::Error);
}

void COVTServiceDlg::upload_cert_package() {
  if (uploading_) return;
  uploading_ = true;
  const DropInput drop;
  qe::uploader::upload_cert_package(certificate_->text().toLocal8Bit().toStdString(),
                                    password_->text().toLocal8Bit().toStdString(), port_, *this);
  uploading_ = false;
}

void COVTServiceDlg::message(const char* title, const char* text, Icon icon) {
  dialogs_.message(QString::fromLatin1(title), QString::fromLatin1(text), icon);
}

void COVTServiceDlg::progress(int position, int range) {
  // A value outside the range would reset the bar: the value moves first when
  // the range shrinks.
  if (position <= progress_->maximum()) progress_->setValue(position);
  progress_->setRange(0, std::max(1, range));
  progress_->setValue(position);
  PumpMessages();
}

// Paints what is pending; input made meanwhile is dropped by the upload's filter.
void COVTServiceDlg::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void COVTServiceDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  done(0);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(QStringLiteral("About Tandrel Cert"));
  setFixedSize(dialog_rect(font(), 0, 0, 218, 69).size());
  auto label = [&](const char* name, const QString& text, int y) {
    auto* l = control<QLabel>(this, name, dialog_rect(font(), 7, y, 204, 8));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    l->setText(text);
    return l;
  };
  label("nameLabel", QStringLiteral("Tandrel Cert"), 8);
  QLabel* version = label("versionLabel", QStringLiteral("Part number 4711-0816, version $"), 20);
  label("noticeLabel", QStringLiteral("Halvorn Tool Group"), 31);
  auto* ok = control<QPushButton>(this, "okButton", dialog_rect(font(), 83, 46, 50, 16));
  ok->setText(QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  version->setText(version->text().replace(QLatin1Char('$'), QString::fromLatin1(kBuildVersion)));
}

}  // namespace qe::uploader
