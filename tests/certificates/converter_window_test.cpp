// The converter's windows on the offscreen Qt platform.
#include "certificates/converter/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdlib>
#include <memory>

namespace {

using namespace qe::converter;

QApplication* app() {
  static int argc = 1;
  static char name[] = "converter_window_test";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return a.get();
}

struct Scripted : WindowDialogs {
  QList<QStringList> loads;
  QStringList warnings;
  QString save;
  bool askImportPassword(QString* p) override {
    *p = "good";
    return true;
  }
  QString saveFileName(const QString&, const QString&, const QString&) override { return save; }
  QStringList openFileNames(const QString&, const QString&, const QString&) override {
    return loads.isEmpty() ? QStringList() : loads.takeFirst();
  }
  void warning(const QString& text) override { warnings.append(text); }
};

class ConverterWindow : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
};

TEST_F(ConverterWindow, LoadsAtMostTwoFiles) {
  Scripted d;
  d.loads = {{"/a.pem", "/b.pem", "/c.pem"}, {"/a.pem"}, {"/b.pem", "/c.pem"}, {"/b.pem"}};
  MainWindow w(d, {});
  w.on_loadButton_clicked();
  EXPECT_TRUE(w.files().isEmpty());
  EXPECT_EQ(d.warnings, QStringList{"Maximum two files are allowed"});
  w.on_loadButton_clicked();
  w.on_loadButton_clicked();
  EXPECT_EQ(w.files(), QStringList{"/a.pem"});
  EXPECT_EQ(d.warnings.size(), 2);
  w.on_loadButton_clicked();
  EXPECT_EQ(w.files(), (QStringList{"/a.pem", "/b.pem"}));
  EXPECT_EQ(w.findChild<QPlainTextEdit*>("fileEdit")->toPlainText(), "/a.pem\n/b.pem");
  EXPECT_EQ(w.windowTitle(), "TandrelCert 1.0-37");
  EXPECT_EQ(w.minimumSize(), QSize(500, 350));
}

TEST_F(ConverterWindow, Drops) {
  Scripted d;
  MainWindow w(d, {});
  w.dropPaths({"/x/cert.PEM", "/x/notes.txt"});
  EXPECT_EQ(w.files(), QStringList{"/x/cert.PEM"});
  EXPECT_TRUE(d.warnings.isEmpty());
  w.dropPaths({"/x/k.p12", "/x/a.pfx", "/x/b.pem"});
  EXPECT_EQ(w.files().size(), 2);
  EXPECT_EQ(d.warnings.size(), 2);  // once per refused file
}

TEST_F(ConverterWindow, GenerateAlwaysEmptiesTheList) {
  Scripted d;
  MainWindow w(d, {});
  w.dropPaths({"/no/such/file.pem"});
  w.on_convertButton_clicked();
  EXPECT_TRUE(w.files().isEmpty());
  EXPECT_TRUE(w.findChild<QPlainTextEdit*>("logEdit")->toPlainText().endsWith("failed to create EAP file"));
  w.on_convertButton_clicked();  // nothing to do
  EXPECT_TRUE(w.findChild<QPlainTextEdit*>("logEdit")->toPlainText().endsWith("failed to create EAP file"));
}

TEST_F(ConverterWindow, PasswordNeedsFourCharacters) {
  InputPassword dialog;
  dialog.setLabel("Enter import Password");
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>("passwordEdit");
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "abc");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClicks(edit, "d");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.password(), "abcd");
  EXPECT_FALSE(dialog.cancelled());
}

TEST_F(ConverterWindow, FlagsAndInfo) {
  const ConverterOptions o = options_from_arguments({"TandrelCert", "-platform", "x", "-exportder"});
  EXPECT_TRUE(o.exportDer);
  EXPECT_FALSE(o.exportEap);
  EXPECT_TRUE(options_from_arguments({"-EXPORTEAP"}).exportEap);
  InfoWindow info;
  EXPECT_TRUE(info.findChild<QLabel*>("info")->text().contains("Version: 1.0-37-ge8d4813"));
  EXPECT_EQ(info.windowTitle(), "TandrelCert");
  EXPECT_TRUE(QFile::exists(":/images/halvorn_logo.png"));
}

}  // namespace
