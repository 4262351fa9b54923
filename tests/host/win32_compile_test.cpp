// The Win32 layer is built only on Windows; here the mingw-w64 cross compiler keeps it from rotting.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app_version.h"

namespace brumora {
namespace {

struct ToolResult {
  int exitCode = -1;
  QString output;
};

ToolResult runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
    return {-1, process.errorString()};
  }
  return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

class Win32CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _compiler = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++"));
    _windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (_compiler.isEmpty() || _windres.isEmpty()) GTEST_SKIP() << "no mingw-w64 cross compiler";
    ASSERT_TRUE(_out.isValid());
  }

  QStringList compileFlags() const {
    return {QStringLiteral("-std=c++20"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
            QStringLiteral("-Wno-unused-parameter"), QStringLiteral("-Werror"),
            QStringLiteral("-I" BRUMORA_HOST_SOURCE_DIR)};
  }

  QString _compiler;
  QString _windres;
  QTemporaryDir _out;
};

TEST_F(Win32CompileTest, SourcesCompileAndLinkWithTheirLibraries) {
  const QStringList sources =
      QString::fromUtf8(BRUMORA_HOST_WIN32_SOURCES).split(u';', Qt::SkipEmptyParts);
  ASSERT_FALSE(sources.isEmpty());

  // A program that reaches every entry point, so a missing system library fails the link.
  const QString driver = _out.filePath(QStringLiteral("driver.cpp"));
  QFile file(driver);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(#include "win32/win32_host.h"
int main(int argc, char**) {
  if (argc < 99) return 0;
  using namespace brumora;
  PrepareConsole();
  OpenDebugConsole();
  const bool com = EnterComApartment();
  const auto arguments = CollectEntrypointArguments();
  HWND window = nullptr;
  const auto plan = PlanHostWindow({0, 0}, {750, 0});
  ApplyTitleBarTheme(window);
  SuppressPenFeedback(window);
  LRESULT result = 0;
  HandleHostWindowMessage(window, WM_GETMINMAXINFO, 0, 0, &result);
  if (com) LeaveComApartment();
  return static_cast<int>(arguments.size() + ReadAppsUseLightTheme().value_or(0) +
                          MonitorDpi(nullptr) + (plan ? plan->window.client.width : 0));
}
)");
  file.close();

  // Compiled side by side; each compiler run is single-threaded.
  QStringList objects;
  std::vector<std::unique_ptr<QProcess>> compilers;
  for (const QString& source : sources + QStringList{driver}) {
    objects << _out.filePath(QString::number(objects.size()) + QStringLiteral(".o"));
    auto& process = compilers.emplace_back(std::make_unique<QProcess>());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(_compiler, compileFlags() + QStringList{QStringLiteral("-c"), source,
                                                           QStringLiteral("-o"), objects.last()});
  }
  for (std::size_t i = 0; i < compilers.size(); ++i) {
    QProcess& process = *compilers[i];
    const bool finished = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << process.arguments().join(u' ').toStdString() << "\n"
        << QString::fromLocal8Bit(process.readAll()).toStdString();
  }
  if (HasFailure()) return;

  QStringList linkArguments = objects;
  linkArguments << QStringLiteral("-o") << _out.filePath(QStringLiteral("driver.exe"));
  for (const QString& library :
       QString::fromUtf8(BRUMORA_HOST_WIN32_LIBS).split(u';', Qt::SkipEmptyParts)) {
    linkArguments << QStringLiteral("-l") + library;
  }
  const ToolResult linked = runTool(_compiler, linkArguments);
  EXPECT_EQ(linked.exitCode, 0) << linked.output.toStdString();
}

TEST_F(Win32CompileTest, ResourcesCarryProjectVersionManifestAndIcon) {
  const QString res = _out.filePath(QStringLiteral("tessivo_desk2.res"));
  const ToolResult compiled = runTool(
      _windres, {QStringLiteral("-I" BRUMORA_GENERATED_DIR), QStringLiteral(BRUMORA_HOST_RESOURCE_SCRIPT),
                 QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), res});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output.toStdString();

  QFile file(res);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  const auto utf16 = [](const char* text) {
    const QString s = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
  };
  EXPECT_TRUE(data.contains(utf16(BRUMORA_VERSION "+" QT_STRINGIFY(BRUMORA_BUILD_NUMBER))));
  EXPECT_TRUE(data.contains(utf16("040904e4")));
  EXPECT_TRUE(data.contains(utf16("tessivo_desk2.exe")));
  EXPECT_TRUE(data.contains("PerMonitorV2"));
  EXPECT_TRUE(data.contains("asInvoker"));
  // The fixed version: the numbers as 16-bit words, most significant pair first.
  const quint16 words[] = {BRUMORA_VERSION_MINOR, BRUMORA_VERSION_MAJOR, BRUMORA_BUILD_NUMBER,
                           BRUMORA_VERSION_PATCH};
  EXPECT_TRUE(data.contains(QByteArray(reinterpret_cast<const char*>(words), sizeof(words))));
  // One icon group entry per image, seven of them.
  EXPECT_TRUE(data.contains(QByteArray::fromHex("00000100" "0700")));
}

}  // namespace
}  // namespace brumora
