// The certificate converter's steps: against a stand-in openssl that records
// its arguments, and against the platform's openssl on fresh test keys.
#include "certificates/converter/converter2.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "certificates/converter/private_output.h"
#include "certificates/package/ovtfile.h"

namespace {

using namespace qe::converter;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Answers : ConverterQuestions {
  bool give_password = true;
  QString password = "good";
  QString save;
  int asked = 0;
  bool askImportPassword(QString* p) override {
    ++asked;
    *p = password;
    return give_password;
  }
  QString saveFileName(const QString&, const QString&, const QString&) override { return save; }
};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string cert_block(const std::string& body) {
  return "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----\n";
}

class ConverterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("conv" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("STUB_LOG");
    ::unsetenv("STUB_SLEEP");
    fs::remove_all(dir_);
  }
  // Puts the stand-in first on PATH.
  void use_stub() {
    fs::create_directories(dir_ / "bin");
    fs::create_symlink(fs::path(QE_TEST_SOURCE_DIR) / "certificates/fixtures/openssl_stub", dir_ / "bin/openssl");
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
    ::setenv("STUB_LOG", (dir_ / "args.log").c_str(), 1);
  }
  QString file(const std::string& name, const std::string& text) {
    write_text(dir_ / name, text);
    return QString::fromStdString((dir_ / name).string());
  }
  std::vector<std::string> runs() {
    std::vector<std::string> out;
    std::ifstream in(dir_ / "args.log");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  QString eap() { return QString::fromStdString((dir_ / "out.eap").string()); }
  fs::path dir_;
  std::string old_path_;
  Answers answers_;
};

TEST_F(ConverterFixture, ArgumentListsOfThePemPath) {
  use_stub();
  const QString cert = file("c.pem", "CERT\n" + cert_block("AAA"));
  const QString key = file("k.pem", "ENCKEY\n");
  answers_.save = eap();
  Converter2 c(answers_);
  ASSERT_TRUE(c.convert({cert, key})) << c.logLines().join("|").toStdString();
  const std::string C = cert.toStdString(), K = key.toStdString();
  const std::vector<std::string> want = {
      "ARGS [pkcs12] [-in] [" + C + "] [-nokeys] [-password] [pass:x] [-info] PASS=unset",
      "ARGS [version] PASS=unset",
      "ARGS [x509] [-inform] [pem] [-in] [" + C + "] [-noout] PASS=unset",
      "ARGS [rsa] [-in] [" + C + "] [-passin] [pass:] PASS=unset",
      "ARGS [pkcs12] [-in] [" + K + "] [-nokeys] [-password] [pass:x] [-info] PASS=unset",
      "ARGS [x509] [-inform] [pem] [-in] [" + K + "] [-noout] PASS=unset",
      "ARGS [rsa] [-in] [" + K + "] [-passin] [pass:] PASS=unset",
      "ARGS [x509] [-inform] [pem] [-in] [" + C + "] [-outform] [pem] [-text] PASS=unset",
      "ARGS [rsa] [-text] [-inform] [pem] [-in] [" + K + "] [-passin] [env:TANDREL_CERT_PASSWORD] PASS=good",
      "ARGS [x509] [-inform] [PEM] [-outform] [der] PASS=unset",
      "ARGS [rsa] [-inform] [PEM] [-outform] [der] PASS=unset",
  };
  EXPECT_EQ(runs(), want);
  EXPECT_EQ(answers_.asked, 1);
  EXPECT_EQ(c.logLines().last(), "EAP file successfully created");
  const std::string p = read_text(dir_ / "out.eap");
  ASSERT_EQ(p.size(), 108u + 32 + 3 + 8 + 3 + 15);
  EXPECT_EQ(p.substr(108 + 32 + 3, 8), "DER(AAA)");
  EXPECT_EQ(p.substr(108 + 32 + 8 + 6), "KEYDER(KEYBODY)");
  EXPECT_EQ(p[108 + 11], 2);
  const QByteArray entries = QByteArray::fromStdString(p.substr(108 + 32));
  EXPECT_EQ(QByteArray::fromStdString(p.substr(108 + 12, 20)), QCryptographicHash::hash(entries, QCryptographicHash::Sha1));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "out.eap").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConverterFixture, Outcomes) {
  use_stub();
  const QString cert = file("c.pem", "CERT\n" + cert_block("AAA"));
  const QString two = file("two.pem", "CERT\n" + cert_block("AAA") + cert_block("BBB"));
  const QString key = file("k.pem", "KEY\n");
  const QString p12 = file("x.p12", "P12\n" + cert_block("PPP"));
  const QString other = file("o.txt", "nothing\n");
  const QString open_end = file("e.pem", "CERT\n-----BEGIN CERTIFICATE-----\nAAA\n");
  const QString good_then_open = file("g.pem", "CERT\n" + cert_block("AAA") + "-----BEGIN CERTIFICATE-----\nBBB\n");
  std::string many = "CERT\n";
  for (int i = 0; i < 255; ++i) many += cert_block("X");
  const QString lots = file("many.pem", many);
  const struct {
    QStringList files;
    bool give_password;
    QString password;
    bool ok;
    std::vector<QString> in_log;
  } cases[] = {
      {{cert}, true, "good", false, {"private key PEM missing", "failed to create EAP file"}},
      {{key}, true, "good", false, {"certificate PEM missing", "failed to create EAP file"}},
      {{other}, true, "good", false, {"unknow certificate file format", "failed to create EAP file"}},
      {{cert, p12}, true, "good", true, {"PFX/P12 file detected", "Certificate #1 found", "Key found"}},
      {{p12}, false, "good", false, {"PFX/P12 file detected", "canceled", "failed to create EAP file"}},
      {{p12}, true, "bad", false, {"Mac verify error: invalid password?", "failed to create EAP file"}},
      {{two, key}, true, "good", true, {"Certificate #1 found", "Certificate #2 found", "EAP file successfully created"}},
      {{open_end, key}, true, "good", false, {"failed to create EAP file"}},
      {{good_then_open, key}, true, "good", true, {"Certificate #1 found", "EAP file successfully created"}},
      {{lots, key}, true, "good", false, {"a bundle holds at most 254 certificates", "failed to create EAP file"}},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "out.eap");
    answers_ = {};
    answers_.give_password = c.give_password;
    answers_.password = c.password;
    answers_.save = eap();
    Converter2 conv(answers_);
    EXPECT_EQ(conv.convert(c.files), c.ok) << conv.logLines().join("|").toStdString();
    int at = 0;
    for (const QString& line : c.in_log) {
      const int found = conv.logLines().indexOf(line, at);
      EXPECT_GE(found, 0) << line.toStdString() << " in " << conv.logLines().join("|").toStdString();
      at = std::max(at, found);
    }
    EXPECT_EQ(fs::exists(dir_ / "out.eap"), c.ok);
    EXPECT_FALSE(conv.logLines().join("|").contains("hidden"));  // the error text ends at its NUL
    if (c.files == QStringList{two, key}) {
      EXPECT_EQ(read_text(dir_ / "out.eap")[108 + 11], 3);
    }
    if (c.files == QStringList{cert, p12}) {
      EXPECT_NE(read_text(dir_ / "out.eap").find("DER(PPP)"), std::string::npos);
    }
  }
  const std::vector<std::string> all = runs();
  for (const auto& line : all) EXPECT_EQ(line.find("good]"), std::string::npos) << line;  // never an argument
  const std::string P = p12.toStdString();
  for (const std::string& want :
       {"ARGS [pkcs12] [-in] [" + P + "] [-nokeys] [-password] [env:TANDREL_CERT_PASSWORD] PASS=good",
        "ARGS [pkcs12] [-in] [" + P + "] [-nocerts] [-password] [env:TANDREL_CERT_PASSWORD] [-nodes] PASS=good"})
    EXPECT_NE(std::find(all.begin(), all.end(), want), all.end()) << want;
}

TEST_F(ConverterFixture, ExportsAndAnEmptySaveAnswer) {
  use_stub();
  const QString two = file("two.pem", "CERT\n" + cert_block("AAA") + cert_block("BBB"));
  const QString key = file("k.pem", "KEY\n");
  answers_.save = eap();
  Converter2 c(answers_, {true, true});
  ASSERT_TRUE(c.convert({two, key}));
  for (const char* name : {"out.eap", "out.eap_cert1.der", "out.eap_cert2.der", "out.eap.raw", "out.eap_key.der",
                           "out_1.eap", "out_1.eap_cert1.der", "out_1.eap_key.der", "out_2.eap", "out_2.eap.raw"})
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_EQ(read_text(dir_ / "out.eap_cert2.der"), "DER(BBB)");
  EXPECT_EQ(read_text(dir_ / "out.eap.raw"), std::string("\0\0\x08", 3) + "DER(AAA)" + std::string("\0\0\x08", 3) + "DER(BBB)");
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "out.eap_key.der").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(read_text(dir_ / "out_2.eap")[108 + 11], 2);

  fs::remove_all(dir_ / "none");
  answers_.save = "";
  Converter2 d(answers_);
  EXPECT_FALSE(d.convert({two, key}));
  EXPECT_EQ(d.logLines().last(), "failed to create EAP file");
}

// What a name in a folder holds, without following it.
struct Entry {
  bool link = false;
  uid_t owner = 0;
  mode_t mode = 0;
  std::string bytes;  // a link's target for a link
  bool operator==(const Entry& o) const {
    return link == o.link && owner == o.owner && mode == o.mode && bytes == o.bytes;
  }
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << (e.link ? "link to " : "file ") << e.bytes << " uid " << e.owner << " mode " << std::oct << e.mode
            << std::dec;
}
Entry entry(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  const bool link = S_ISLNK(st.st_mode);
  return {link, st.st_uid, static_cast<mode_t>(st.st_mode & 07777),
          link ? fs::read_symlink(p).string() : read_text(p)};
}

// In a shared sticky folder another user planted one of the output names, as
// a file of their own or as a link to a file of theirs: the planted file and
// what a link points to stay as they were, and the conversion fails saying
// which name it refused; the key is never written anywhere but a new file.
TEST_F(ConverterFixture, PlantedOutputNames) {
  constexpr uid_t kOther = 65534;
  use_stub();
  const QString cert = file("c.pem", "CERT\n" + cert_block("AAA"));
  const QString key = file("k.pem", "KEY\n");
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path victim = dir_ / "victim";  // outside the shared folder
  write_text(victim, "victim");
  if (::chown(victim.c_str(), kOther, kOther) != 0) GTEST_SKIP() << "needs root to plant files of another user";
  const struct {
    const char* name;
    bool link;
  } cases[] = {{"out.eap_key.der", false}, {"out.eap_key.der", true}, {"out.eap", false}, {"out.eap", true}};
  for (const auto& c : cases) {
    const std::string what = std::string(c.name) + (c.link ? " as a link" : " as a file");
    for (const auto& e : fs::directory_iterator(shared)) fs::remove(e.path());
    const fs::path planted = shared / c.name;
    if (c.link) {
      fs::create_symlink(victim, planted);
    } else {
      write_text(planted, "planted");
      fs::permissions(planted, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read | fs::perms::others_write);
    }
    ASSERT_EQ(::lchown(planted.c_str(), kOther, kOther), 0);
    const Entry planted_before = entry(planted), victim_before = entry(victim);

    answers_.save = QString::fromStdString((shared / "out.eap").string());
    Converter2 conv(answers_, {true, false});
    EXPECT_FALSE(conv.convert({cert, key})) << what;
    const QString refused = QStringLiteral("unable to create %1 file").arg(QString::fromStdString(planted.string()));
    EXPECT_TRUE(conv.logLines().join('\n').contains(refused)) << what << ": " << conv.logLines().join('|').toStdString();
    EXPECT_EQ(entry(planted), planted_before) << what;
    EXPECT_EQ(entry(victim), victim_before) << what;
    // Besides the planted name only outputs written before the refusal, the
    // key only in a private file of ours, and no unfinished file left behind.
    for (const auto& e : fs::directory_iterator(shared)) {
      const std::string name = e.path().filename().string();
      if (name == c.name) continue;
      EXPECT_TRUE(name == "out.eap_cert1.der" || name == "out.eap.raw" || name == "out.eap_key.der")
          << what << " left " << name;
      const Entry written = entry(e.path());
      EXPECT_EQ(written.owner, ::geteuid()) << what << ": " << name;
      if (written.bytes.find("KEYDER") != std::string::npos) {
        EXPECT_EQ(written.mode, 0600u) << what << ": " << name;
      }
    }
  }
}

// A name that is the user's own file is replaced by a new private file: an
// earlier wide mode does not carry over to the key.
TEST_F(ConverterFixture, OwnOutputsReplacedByPrivateFiles) {
  use_stub();
  const QString cert = file("c.pem", "CERT\n" + cert_block("AAA"));
  const QString key = file("k.pem", "KEY\n");
  for (const char* name : {"out.eap", "out.eap_key.der"}) {
    write_text(dir_ / name, "old");
    fs::permissions(dir_ / name, fs::perms::all);
  }
  answers_.save = eap();
  Converter2 conv(answers_, {true, false});
  ASSERT_TRUE(conv.convert({cert, key})) << conv.logLines().join('|').toStdString();
  for (const char* name : {"out.eap", "out.eap_key.der"}) {
    const Entry e = entry(dir_ / name);
    EXPECT_EQ(e.mode, 0600u) << name;
    EXPECT_NE(e.bytes, "old") << name;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"args.log", "bin", "c.pem", "k.pem", "out.eap", "out.eap.raw",
                                             "out.eap_cert1.der", "out.eap_key.der"}));
}

// A write that fails, or whose name is taken while it is written, leaves the
// name as it was and no unfinished file behind.
TEST_F(ConverterFixture, UnfinishedOutputLeavesNothing) {
  const fs::path name = dir_ / "out.der";
  const struct {
    const char* what;
    bool existed;
    std::function<QString(int)> fill;
    std::string left;
  } cases[] = {
      {"failed write over an own file", true, [](int) { return QStringLiteral("no space"); }, "old"},
      {"failed write to a free name", false, [](int) { return QStringLiteral("no space"); }, ""},
      {"name planted meanwhile", false,
       [&](int fd) {
         write_text(name, "planted");
         return ::write(fd, "key", 3) == 3 ? QString() : QStringLiteral("write");
       },
       "planted"},
  };
  for (const auto& c : cases) {
    fs::remove(name);
    if (c.existed) write_text(name, "old");
    const QString error = write_output(QString::fromStdString(name.string()), Access::Private, c.fill);
    EXPECT_FALSE(error.isEmpty()) << c.what;
    EXPECT_EQ(fs::exists(name) ? read_text(name) : "", c.left) << c.what;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>(c.left.empty() ? 0 : 1, "out.der")) << c.what;
  }
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> listing(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = read_text(e.path());
  return out;
}

// A '%' with a digit in the chosen name stays text in every name formed from it.
TEST_F(ConverterFixture, NamesFormedFromTheSaveNameAsTyped) {
  use_stub();
  const QString two = file("two.pem", "CERT\n" + cert_block("AAA") + cert_block("BBB"));
  const QString key = file("k.pem", "KEY\n");
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  // What "%1"/"%2" formatting would have made of the names below.
  for (const char* decoy : {"site1A.eap_cert1.der", "plant1_1.eap", "keep.eap"}) write_text(out / decoy, decoy);
  const struct {
    std::string save;
    std::vector<std::string> per_certificate;
  } cases[] = {
      {"site%2A.eap", {"site%2A_1.eap", "site%2A_2.eap"}},
      {"plant%3.eap", {"plant%3_1.eap", "plant%3_2.eap"}},
      {"a%%b.eap", {"a%%b_1.eap", "a%%b_2.eap"}},
  };
  for (const auto& c : cases) {
    const auto before = listing(out);
    answers_.save = QString::fromStdString((out / c.save).string());
    Converter2 conv(answers_, {true, true});
    ASSERT_TRUE(conv.convert({two, key})) << conv.logLines().join("|").toStdString();
    // Each bundle with its DER files: the certificates, the raw entries and the key.
    std::map<std::string, int> bundles = {{c.save, 2}};
    for (const auto& name : c.per_certificate) bundles[name] = 1;
    std::vector<std::string> want;
    for (const auto& [name, certificates] : bundles) {
      want.insert(want.end(), {name, name + ".raw", name + "_key.der"});
      for (int i = 1; i <= certificates; ++i) want.push_back(name + "_cert" + std::to_string(i) + ".der");
    }
    std::sort(want.begin(), want.end());
    const auto after = listing(out);
    std::vector<std::string> added;
    for (const auto& [name, bytes] : after) {
      const auto old = before.find(name);
      if (old == before.end()) added.push_back(name);
      else EXPECT_EQ(bytes, old->second) << name << " changed for " << c.save;
    }
    EXPECT_EQ(added, want) << c.save;
    EXPECT_EQ(after.size(), before.size() + want.size()) << c.save;
    EXPECT_EQ(read_text(out / (c.per_certificate[1] + "_cert1.der")), "DER(BBB)") << c.save;
  }
}

TEST_F(ConverterFixture, ExecuteLimits) {
  use_stub();
  Converter2 c(answers_);
  QByteArray out, err;
  EXPECT_FALSE(c.execute(QString::fromStdString((dir_ / "missing").string()), {}, {}, &out, &err));
  EXPECT_EQ(c.logLines().last(), "failed to execute script");
  // A script far slower than the 5 s limit: ended at the limit, not at its own end.
  ::setenv("STUB_SLEEP", "30", 1);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.execute(QString::fromStdString((dir_ / "bin/openssl").string()), {"version"}, {}, &out, &err));
  EXPECT_EQ(c.logLines().last(), "execute timeout");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  ::unsetenv("STUB_SLEEP");
  QProcess ps;
  // Only this test's stub: other builds may run the same test at the same time.
  ps.start("pgrep", {"-f", QString::fromStdString((dir_ / "bin/openssl").string()) + " version"});
  ps.waitForFinished(2000);
  EXPECT_TRUE(ps.readAllStandardOutput().isEmpty());  // the slow one is gone
}

TEST_F(ConverterFixture, NeverFromTheWorkingDirectory) {
  const fs::path old = fs::current_path();
  fs::create_directories(dir_ / "openssl");
  for (const char* name : {"openssl/openssl", "openssl/openssl.exe", "openssl_here/openssl"}) {
    fs::create_directories((dir_ / name).parent_path());
    write_text(dir_ / name, "#!/bin/sh\ntouch " + (dir_ / "ran").string() + "\n");
    fs::permissions(dir_ / name, fs::perms::owner_all);
  }
  fs::current_path(dir_);
  ::setenv("PATH", (".:openssl_here:openssl:" + old_path_).c_str(), 1);
  const QString program = openssl_program();
  EXPECT_FALSE(program.startsWith(QString::fromStdString(dir_.string())));
  Converter2 c(answers_);
  (void)c.isPkcs12("x");
  fs::current_path(old);
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

// The platform's openssl on a fresh key and certificate.
QByteArray tool(const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start("openssl", args);
  p.waitForStarted();
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(10000);
  return p.readAllStandardOutput();
}

TEST_F(ConverterFixture, RealOpenssl) {
  if (openssl_program().isEmpty()) GTEST_SKIP() << "no openssl";
  const QString d = QString::fromStdString(dir_.string());
  tool({"req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", d + "/k.pem", "-out", d + "/c.pem", "-subj",
        "/CN=test", "-days", "2"});
  ASSERT_TRUE(fs::exists(dir_ / "c.pem"));
  tool({"pkcs12", "-export", "-in", d + "/c.pem", "-inkey", d + "/k.pem", "-out", d + "/x.p12", "-passout",
        "pass:good"});
  tool({"rsa", "-in", d + "/k.pem", "-aes128", "-passout", "pass:good", "-out", d + "/ek.pem"});
  // Older exports: RC2-40 and 3DES, refused by openssl 3 without -legacy.
  tool({"pkcs12", "-export", "-legacy", "-in", d + "/c.pem", "-inkey", d + "/k.pem", "-out", d + "/l.p12",
        "-passout", "pass:good"});
  const QByteArray cert_der = tool({"x509", "-in", d + "/c.pem", "-outform", "der"});
  const QByteArray key_der = tool({"rsa", "-in", d + "/k.pem", "-outform", "der", "-traditional"});
  ASSERT_FALSE(cert_der.isEmpty());
  const struct {
    QStringList files;
    QString password;
  } cases[] = {{{d + "/c.pem", d + "/k.pem"}, ""},
               {{d + "/x.p12"}, "good"},
               {{d + "/c.pem", d + "/ek.pem"}, "good"},
               {{d + "/l.p12"}, "good"}};
  for (const auto& c : cases) {
    if (!QFile::exists(c.files.first())) continue;  // no legacy provider to make it
    fs::remove(dir_ / "out.eap");
    answers_.password = c.password;
    answers_.save = eap();
    Converter2 conv(answers_);
    ASSERT_TRUE(conv.convert(c.files)) << conv.logLines().join("|").toStdString();
    const std::string p = read_text(dir_ / "out.eap");
    const QByteArray entries = QByteArray::fromStdString(p.substr(108 + 32));
    QByteArray want;
    for (const QByteArray& der : {cert_der, key_der}) {
      want.append(char(der.size() >> 16)).append(char(der.size() >> 8)).append(char(der.size()));
      want.append(der);
    }
    EXPECT_EQ(entries, want) << c.files.join(",").toStdString();
    EXPECT_EQ(QByteArray::fromStdString(p.substr(108 + 12, 20)), QCryptographicHash::hash(entries, QCryptographicHash::Sha1));
    const uint16_t crc = static_cast<uint16_t>(uint8_t(p[104]) | uint8_t(p[105]) << 8);
    EXPECT_EQ(crc, qe::package::package_crc16(0x2002, p.data() + 108, p.size() - 108));
  }
  answers_.password = "wrong";
  Converter2 conv(answers_);
  EXPECT_FALSE(conv.convert({d + "/x.p12"}));
  EXPECT_TRUE(conv.logLines().join("|").contains("Mac verify error")) << conv.logLines().join("|").toStdString();
}

}  // namespace
