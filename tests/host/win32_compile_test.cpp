// The Win32 layer is built only on Windows; here the mingw-w64 cross compiler keeps it from rotting:
// its sources with the probe that make wine-probe runs, linked with the program's resources, and
// the resources read back.
#include "host/resource_file.h"
#include "platform/app_version.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "app_version.h"

namespace brumora {
namespace {

using test::ResourceEntry;
using test::ResourceId;

struct ToolResult {
  // A tool that did not start or did not end normally keeps -1, so a test expecting 0 fails on it
  // just as on a compile error.
  int exitCode = -1;
  QString output;
};

// Blocks until the tool has ended. A normal end gives the tool's own exit code and what it
// printed; otherwise the output is Qt's description of the process error.
ToolResult runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  // Compilers write their diagnostics to standard error; merged, they are part of what readAll
  // returns.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // -1 means no time limit. The wait also returns false when the program could not be started, and
  // a crashed tool is told apart by its exit status, as its exit code means nothing.
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
    return {-1, process.errorString()};
  }
  return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// Googletest makes a new fixture for each test, so each has a temporary directory of its own,
// removed with the fixture. The compiler and windres are looked up again each time.
class Win32CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _compiler = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++"));
    _windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
    // A skip in SetUp returns from it and keeps the test body from running, so the tests may take
    // both paths as found.
    if (_compiler.isEmpty() || _windres.isEmpty()) GTEST_SKIP() << "no mingw-w64 cross compiler";
    ASSERT_TRUE(_out.isValid());
  }

  // With -Werror a warning fails the test too; only unused parameters are let through. The
  // directory macros are string literals, joined to "-I" by the preprocessor's
  // neighbouring-literal rule, so each makes a single argument.
  QStringList compileFlags() const {
    return {QStringLiteral("-std=c++20"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
            QStringLiteral("-Wno-unused-parameter"), QStringLiteral("-Werror"),
            QStringLiteral("-I" BRUMORA_HOST_SOURCE_DIR), QStringLiteral("-I" BRUMORA_GENERATED_DIR)};
  }

  // The resource script compiled as `format` ("res" or "coff").
  ToolResult compileResources(const QString& format, const QString& output) const {
    // The -I directory lets the script include generated headers. "coff" gives an object file for
    // the linker, "res" the plain resource file that the second test parses.
    return runTool(_windres, {QStringLiteral("-I" BRUMORA_GENERATED_DIR),
                              QStringLiteral(BRUMORA_HOST_RESOURCE_SCRIPT), QStringLiteral("-O"), format,
                              QStringLiteral("-o"), output});
  }

  QString _compiler;
  QString _windres;
  QTemporaryDir _out;
};

// Resources first, then the objects, then the link, which needs both. A failure at one stage ends
// the test before the next.
TEST_F(Win32CompileTest, SourcesCompileAndLinkWithTheirLibrariesAndResources) {
  const QStringList sources =
      QString::fromUtf8(BRUMORA_HOST_WIN32_SOURCES).split(u';', Qt::SkipEmptyParts);
  ASSERT_FALSE(sources.isEmpty());
  // The probe reaches every entry point of the layer, so a missing system library fails the link.
  const QString probe = QStringLiteral(BRUMORA_HOST_WIN32_PROBE);

  const QString resources = _out.filePath(QStringLiteral("resources.o"));
  const ToolResult compiled = compileResources(QStringLiteral("coff"), resources);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output.toStdString();

  // Compiled side by side; each compiler run is single-threaded.
  QStringList objects;
  // A QProcess can be neither copied nor moved. Held by pointer, a running one stays at its
  // address when the vector grows.
  std::vector<std::unique_ptr<QProcess>> compilers;
  for (const QString& source : sources + QStringList{probe}) {
    // Objects are named by their position, 0.o, 1.o and so on, so two sources with the same base
    // name in different directories do not overwrite each other.
    objects << _out.filePath(QString::number(objects.size()) + QStringLiteral(".o"));
    auto& process = compilers.emplace_back(std::make_unique<QProcess>());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(_compiler, compileFlags() + QStringList{QStringLiteral("-c"), source,
                                                           QStringLiteral("-o"), objects.last()});
  }
  // Waiting in starting order costs no time, as the later compilers run on meanwhile. EXPECT
  // rather than ASSERT here, so that each process is waited for and the messages of all failing
  // sources are shown in one run.
  for (std::size_t i = 0; i < compilers.size(); ++i) {
    QProcess& process = *compilers[i];
    const bool finished = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << process.arguments().join(u' ').toStdString() << "\n"
        << QString::fromLocal8Bit(process.readAll()).toStdString();
  }
  // Without all the objects the link would only add errors that hide the real one.
  if (HasFailure()) return;

  QStringList linkArguments = objects;
  // The objects stand before the libraries because the GNU linker takes from a static or import
  // library only what is still unresolved when it reaches it.
  linkArguments << resources << QStringLiteral("-o") << _out.filePath(QStringLiteral("win32_probe.exe"));
  // "version" is added for the probe, which calls GetFileVersionInfoW and VerQueryValueW.
  for (const QString& library : QString::fromUtf8(BRUMORA_HOST_WIN32_LIBS).split(u';', Qt::SkipEmptyParts) +
                                    QStringList{QStringLiteral("version")}) {
    linkArguments << QStringLiteral("-l") + library;
  }
  const ToolResult linked = runTool(_compiler, linkArguments);
  EXPECT_EQ(linked.exitCode, 0) << linked.output.toStdString();
}

TEST_F(Win32CompileTest, ResourcesCarryTheVersionTheManifestAndTheToolkitsIcon) {
  const QString res = _out.filePath(QStringLiteral("tessivo_desk2.res"));
  const ToolResult compiled = compileResources(QStringLiteral("res"), res);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output.toStdString();
  QFile file(res);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<std::vector<ResourceEntry>> entries = test::readResourceFile(file.readAll());
  ASSERT_TRUE(entries.has_value()) << "not a resource file";

  // Returns the first entry with this type and name, or null. The pointer goes into `entries`, so
  // it is good only while that vector stands unchanged.
  const auto find = [&](std::uint16_t type, const ResourceId& name) -> const ResourceEntry* {
    for (const ResourceEntry& entry : *entries) {
      if (entry.type == ResourceId{type} && entry.name == name) return &entry;
    }
    return nullptr;
  };
  // Icon images are stored as resources of their own, and a group refers to them by number. The
  // numbers are gathered first, to check below that each image a group lists is really there.
  std::set<std::uint16_t> icons;
  std::vector<ResourceId> groups;
  for (const ResourceEntry& entry : *entries) {
    if (entry.type == ResourceId{test::kIconType}) icons.insert(std::get<std::uint16_t>(entry.name));
    if (entry.type == ResourceId{test::kIconGroupType}) groups.push_back(entry.name);
  }

  // The toolkit's window class takes the group named IDI_ICON1; 101 is the program's own number.
  EXPECT_EQ(groups, (std::vector<ResourceId>{ResourceId{QStringLiteral("IDI_ICON1")},
                                             ResourceId{std::uint16_t{101}}}));
  // A group's name is either a number (variant index 0) or a text, and the trace shows whichever
  // it is. The lookup below cannot give null: the names were taken from entries of this same type.
  for (const ResourceId& name : groups) {
    SCOPED_TRACE(name.index() == 0 ? std::to_string(std::get<std::uint16_t>(name))
                                   : std::get<QString>(name).toStdString());
    const std::optional<std::vector<test::IconGroupImage>> images = test::readIconGroup(find(test::kIconGroupType, name)->data);
    ASSERT_TRUE(images.has_value());
    // The sizes are compared as a list, so a missing size, a repeated one or a changed order
    // fails.
    std::vector<int> sizes;
    for (const test::IconGroupImage& image : *images) {
      sizes.push_back(image.size);
      EXPECT_EQ(image.bitCount, 32);
      EXPECT_TRUE(icons.contains(image.iconId)) << "image " << image.iconId << " is missing";
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
  }

  // Number 1 is where Windows looks for the manifest of an executable.
  const ResourceEntry* manifest = find(test::kManifestType, ResourceId{std::uint16_t{1}});
  ASSERT_NE(manifest, nullptr);
  // The parts are searched for byte by byte, so a manifest with the same meaning but other spacing
  // or attribute order fails.
  for (const char* part : {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                           ">PerMonitorV2</dpiAwareness>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    EXPECT_TRUE(manifest->data.contains(part)) << part;
  }

  const ResourceEntry* version = find(test::kVersionType, ResourceId{std::uint16_t{1}});
  ASSERT_NE(version, nullptr);
  const std::optional<test::VersionBlock> block = test::readVersionBlock(version->data);
  ASSERT_TRUE(block.has_value());
  // Three version numbers and the build number: 1.4.6+28 in the texts below is 1, 4, 6, 28 here.
  EXPECT_EQ(block->fileVersion, (std::vector<int>{1, 4, 6, 28}));
  EXPECT_EQ(block->productVersion, (std::vector<int>{1, 4, 6, 28}));
  // A missing table gives an empty map, which then fails the comparison. As whole maps are
  // compared, a string added to the script must be added here too.
  const QMap<QString, QString> strings = block->strings.value(QStringLiteral("040904e4"));
  EXPECT_EQ(strings, (QMap<QString, QString>{{QStringLiteral("CompanyName"), QStringLiteral("Brumora")},
                                             {QStringLiteral("FileDescription"), QStringLiteral("Brumora")},
                                             {QStringLiteral("FileVersion"), QStringLiteral("1.4.6+28")},
                                             {QStringLiteral("InternalName"), QStringLiteral("brumora")},
                                             {QStringLiteral("OriginalFilename"), QStringLiteral("tessivo_desk2.exe")},
                                             {QStringLiteral("ProductName"), QStringLiteral("Brumora")},
                                             {QStringLiteral("ProductVersion"), QStringLiteral("1.4.6+28")}}));
  // One version: the text the program tells the back end (version check, synchronisation report)
  // is the one its file properties show.
  EXPECT_EQ(AppVersion::current().text(), strings.value(QStringLiteral("FileVersion")));
}

}  // namespace
}  // namespace brumora
