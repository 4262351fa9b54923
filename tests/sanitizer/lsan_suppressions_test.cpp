// A libdbus allocation left behind by a call of this program's (as a secret-store request still
// running at exit leaves one) is reported as a leak under the suppressions `make sanitize` uses,
// whether allocation stacks are taken quickly or whole.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

// libdbus's own declaration; its development headers are not needed for one call.
extern "C" void* dbus_message_new_signal(const char* path, const char* interface, const char* name);

namespace {

constexpr int kLeakExitCode = 23;
const char* program = nullptr;  // this test program, started again to leak

struct Unwinding {
  const char* name;
  const char* option;  // LeakSanitizer's setting, appended to the suppressions
};

void PrintTo(const Unwinding& unwinding, std::ostream* os) { *os << unwinding.name; }

class LsanSuppressions : public ::testing::TestWithParam<Unwinding> {};

TEST_P(LsanSuppressions, ALibdbusMessageThisProgramLeftIsReported) {
  QProcess child;
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
  environment.insert(QStringLiteral("LSAN_OPTIONS"),
                     QStringLiteral("suppressions=%1:exitcode=%2%3")
                         .arg(QStringLiteral(BRUMORA_LSAN_SUPPRESSIONS))
                         .arg(kLeakExitCode)
                         .arg(QString::fromLatin1(GetParam().option)));
  child.setProcessEnvironment(environment);
  child.start(QString::fromLocal8Bit(program), {QStringLiteral("--leak-a-dbus-message")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString report = QString::fromLocal8Bit(child.readAllStandardError());
  EXPECT_EQ(child.exitCode(), kLeakExitCode) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("libdbus-1.so"))) << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, LsanSuppressions,
                         ::testing::Values(Unwinding{"QuickStacks", ""},
                                           Unwinding{"WholeStacks", ":fast_unwind_on_malloc=0"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  program = argv[0];
  if (argc == 2 && std::strcmp(argv[1], "--leak-a-dbus-message") == 0) {
    void* message = dbus_message_new_signal("/org/brumora/Test", "org.brumora.Test", "Left");
    return message != nullptr ? 0 : 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
