// The uploader's window on the offscreen Qt platform: the port list, saving,
// uploading against the simulated tool, the password's look and the about box.
#include "certificates/uploader/service_dialog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "certificates/package/ovtfile.h"
#include "tests/toollink/toollink_support.h"

namespace {

using namespace qe::uploader;
namespace fs = std::filesystem;

QApplication* app() {
  static int argc = 1;
  static char name[] = "service_dialog_test";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return a.get();
}

struct Shown {
  QString title, text;
  Icon icon;
  bool operator==(const Shown&) const = default;
};

struct Scripted : ServiceDialogs {
  int opens = 0;
  QString open_answer, save_answer, save_initial;
  std::vector<Shown> shown;
  QString openFileName(const QString&, const QString&) override {
    ++opens;
    return open_answer;
  }
  QString saveFileName(const QString& initial, const QString&, const QString&) override {
    save_initial = initial;
    return save_answer;
  }
  void message(const QString& title, const QString& text, Icon icon) override { shown.push_back({title, text, icon}); }
};

const QString kTitle = QStringLiteral("Tandrel Cert - 2.1-14-gdf3c4a6");

// A pseudo-terminal's device, for a port that is present.
struct Pty {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  std::string device = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : "";
  ~Pty() {
    if (master >= 0) ::close(master);
  }
};

class ServiceDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    uploader_startup();
    dir_ = fs::temp_directory_path() / ("tandrel_dialog" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ::setenv("QE_SERIAL_PORTS", "COM1=/nonexistent/a,COM2=/nonexistent/b,COM3=/nonexistent/c,COM4=/nonexistent/d",
             1);
  }
  void TearDown() override {
    uploader_cleanup();
    ::unsetenv("QE_SERIAL_PORTS");
    ::unsetenv("TANDREL_DUMP");
    ::unsetenv("USER_PATH");
    fs::remove_all(dir_);
  }
  std::string certificate(size_t size, const char* name = "cert.p12") {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7));
    return path;
  }
  template <class W>
  static W* find(QWidget& w, const char* name) {
    W* c = w.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The simulator's port, with COM1 to COM4 missing whatever this machine has.
  static void only_simulator_port() {
    const std::string ports = ::getenv("QE_SERIAL_PORTS");
    ::setenv("QE_SERIAL_PORTS",
             ("COM1=/nonexistent/a,COM2=/nonexistent/b,COM3=/nonexistent/c,COM4=/nonexistent/d," + ports).c_str(), 1);
  }
  fs::path dir_;
  Scripted d_;
};

TEST_F(ServiceDialog, PortList) {
  Pty nine, ten;
  ASSERT_FALSE(nine.device.empty());
  const struct {
    std::string ports;
    QStringList texts;
    QList<int> data;
  } cases[] = {
      {",COM10=" + ten.device + ",COM9=" + nine.device + ",PORT7=" + nine.device,
       {QString::fromStdString("COM9 - " + nine.device), QString::fromStdString("COM10 - " + ten.device)},
       {9, 10}},
      {"", {"COM1", "COM2"}, {1, 2}},
  };
  const std::string missing = ::getenv("QE_SERIAL_PORTS");
  for (const auto& c : cases) {
    ::setenv("QE_SERIAL_PORTS", (missing + c.ports).c_str(), 1);
    COVTServiceDlg dialog(d_);
    QComboBox* ports = find<QComboBox>(dialog, "portList");
    QStringList texts;
    QList<int> data;
    for (int i = 0; i < ports->count(); ++i) {
      texts << ports->itemText(i);
      data << ports->itemData(i).toInt();
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(ports->currentIndex(), 0);
    EXPECT_EQ(dialog.port(), static_cast<uint32_t>(c.data[0]));
  }
  ::setenv("QE_SERIAL_PORTS", (missing + ",COM10=" + ten.device + ",COM9=" + nine.device).c_str(), 1);
  COVTServiceDlg dialog(d_);
  find<QComboBox>(dialog, "portList")->setCurrentIndex(1);
  dialog.OnSelchangePort();
  EXPECT_EQ(dialog.port(), 10u);
  EXPECT_STREQ(dialog.portString(), "COM10:57600");
}

TEST_F(ServiceDialog, SavesThePackage) {
  const std::string cert = certificate(500);
  COVTServiceDlg dialog(d_);
  find<QLineEdit>(dialog, "certificateEdit")->setText(QString::fromStdString(cert));
  find<QLineEdit>(dialog, "passwordEdit")->setText("pw");
  const fs::path target = dir_ / "out.ovt";
  d_.save_answer = QString::fromStdString(target.string());
  dialog.save_cert_package();
  EXPECT_EQ(d_.save_initial, QString::fromStdString(cert + ".ovt"));
  EXPECT_TRUE(d_.shown.empty());

  struct Quiet : qe::package::PackageReporter {
    void report(const char*) override {}
  } quiet;
  const std::vector<uint8_t> want = qe::package::build_cert_package(cert, "pw", quiet);
  std::ifstream in(target, std::ios::binary);
  const std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, want);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(ServiceDialog, SaveFailures) {
  const std::string cert = certificate(500);
  const std::string big = certificate(32769, "big.p12");
  const struct {
    std::string certificate, password, target;
    QString text;
  } cases[] = {
      {cert, "pw", "/proc/cert.ovt", "unable to create file"},
      {"", "pw", "", "no p12 file selected"},
      {cert, std::string(32, 'p'), "", "password is too long"},
      {big, "", "", "file is too big"},
      {(dir_ / "missing.p12").string(), "", "", "unable to open p12 file"},
  };
  for (const auto& c : cases) {
    d_ = {};
    d_.save_answer = QString::fromStdString(c.target);
    COVTServiceDlg dialog(d_);
    find<QLineEdit>(dialog, "certificateEdit")->setText(QString::fromStdString(c.certificate));
    find<QLineEdit>(dialog, "passwordEdit")->setText(QString::fromStdString(c.password));
    dialog.save_cert_package();
    EXPECT_EQ(d_.shown, (std::vector<Shown>{{kTitle, c.text, Icon::Error}})) << c.text.toStdString();
  }
}

TEST_F(ServiceDialog, AWriteCutShortLeavesNoFile) {
  const std::string cert = certificate(5000);
  COVTServiceDlg dialog(d_);
  find<QLineEdit>(dialog, "certificateEdit")->setText(QString::fromStdString(cert));
  const fs::path target = dir_ / "cut.ovt";
  d_.save_answer = QString::fromStdString(target.string());
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  dialog.save_cert_package();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(d_.shown, (std::vector<Shown>{{kTitle, "unable to write file", Icon::Error}}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Every value and range the progress bar takes.
struct ProgressTrace {
  std::vector<std::pair<int, int>> steps;  // (value, maximum)
  explicit ProgressTrace(QProgressBar* bar) {
    QObject::connect(bar, &QProgressBar::valueChanged, [this, bar](int v) { steps.emplace_back(v, bar->maximum()); });
  }
};

void post_click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                                                 Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                                                 Qt::NoModifier));
}

TEST_F(ServiceDialog, UploadsWithProgressAndDropsInputMeanwhile) {
  ::setenv("USER_PATH", dir_.c_str(), 1);
  ::setenv("TANDREL_DUMP", "1", 1);
  qe::test::Simulator sim(qe::test::Simulator::Line::Pty, {}, 9);
  ASSERT_TRUE(sim.running());
  only_simulator_port();
  COVTServiceDlg dialog(d_);
  dialog.show();
  ASSERT_EQ(dialog.port(), 9u);
  find<QLineEdit>(dialog, "certificateEdit")->setText(QString::fromStdString(certificate(3000)));
  QProgressBar* bar = find<QProgressBar>(dialog, "progressBar");
  QPushButton* browse = find<QPushButton>(dialog, "browseButton");

  // The same click outside an upload opens the file dialog.
  post_click(browse);
  QCoreApplication::processEvents();
  ASSERT_EQ(d_.opens, 1);

  ProgressTrace trace(bar);
  bool posted = false;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
    if (v == 1 && !posted) {
      posted = true;
      post_click(browse);
    }
  });
  dialog.upload_cert_package();
  QCoreApplication::processEvents();
  EXPECT_TRUE(posted);
  EXPECT_EQ(d_.opens, 1);
  EXPECT_TRUE(d_.shown.empty());
  // 3000 bytes and the package's own make three blocks; at the end 0 of 1.
  const std::vector<std::pair<int, int>> want = {{1, 3}, {2, 3}, {3, 3}, {0, 3}};
  EXPECT_EQ(trace.steps, want);
  EXPECT_EQ(bar->maximum(), 1);
  EXPECT_TRUE(fs::exists(dir_ / "COM9_57600.dump"));
}

TEST_F(ServiceDialog, UploadErrorStopsBeforeExecute) {
  qe::test::Simulator sim(qe::test::Simulator::Line::Pty, {"ack-index=1"}, 9);
  ASSERT_TRUE(sim.running());
  only_simulator_port();
  COVTServiceDlg dialog(d_);
  find<QLineEdit>(dialog, "certificateEdit")->setText(QString::fromStdString(certificate(3000)));
  dialog.upload_cert_package();
  EXPECT_EQ(d_.shown, (std::vector<Shown>{{kTitle, "Upload error", Icon::None}}));
  for (const std::string& line : sim.log()) {
    if (line.rfind("5B", 0) == 0) {
      EXPECT_NE(line.substr(6, 2), "A7") << line;  // no execute command
    }
  }
  EXPECT_EQ(find<QProgressBar>(dialog, "progressBar")->value(), 0);
}

TEST_F(ServiceDialog, VisibleShowsThePassword) {
  COVTServiceDlg dialog(d_);
  QLineEdit* password = find<QLineEdit>(dialog, "passwordEdit");
  QCheckBox* visible = find<QCheckBox>(dialog, "visibleCheck");
  password->setText("secret");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  visible->click();
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(password->displayText(), "secret");
  visible->click();
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_NE(password->displayText(), "secret");
}

TEST_F(ServiceDialog, EnterAndEscapeKeepItOpenCloseAndExitEndIt) {
  COVTServiceDlg dialog(d_);
  dialog.show();
  find<QPushButton>(dialog, "browseButton")->setFocus();
  QTest::keyClick(&dialog, Qt::Key_Return);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Enter);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(d_.opens, 0);
  EXPECT_EQ(dialog.windowTitle(), kTitle);

  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  dialog.show();
  find<QAction>(dialog, "actionExit")->trigger();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ServiceDialog, AboutBox) {
  COVTServiceDlg dialog(d_);
  QString title, version;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    shown = true;
    title = about->windowTitle();
    version = about->findChild<QLabel*>("versionLabel")->text();
    about->findChild<QPushButton*>("okButton")->click();
  });
  find<QAction>(dialog, "actionAbout")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(title, "About Tandrel Cert");
  EXPECT_TRUE(version.endsWith(" 2.1-14-gdf3c4a6")) << version.toStdString();
}

}  // namespace
