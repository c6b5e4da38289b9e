// The program's command line: the preview-export switch, its exit codes and its one error line.
#include "App/OstrelApp.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the preview-export command line at two levels. The first test passes argument lists
// straight to the parser in this process; the fixture's tests launch the built program as a child
// and judge it by its exit code, its output streams and what it leaves on disk. Each of those
// tests gets a fresh temporary directory that serves as the child's home, configuration and
// working directory. Export cases wait for the child to end by itself, while normal launches have
// to be killed or asked to quit.
struct SwitchCase
{
    std::vector<std::string> arguments;
    // Nullopt means no export was requested; an empty string is a different answer, given when the
    // argument after the switch is itself empty.
    std::optional<std::string> directory;
};

TEST(ExportSwitch, FindsTheDirectoryAfterTheFirstExactSwitch)
{
    const std::string s = OstrelApp::exportSwitch;
    // The search stops at the first exact match and takes the next argument whatever it is: with
    // the switch at positions 1 and 2 and "later" at 3, the answer is the switch text from
    // position 2. Position 0 is searched too, as the row without a program name shows.
    const std::vector<SwitchCase> cases = {
        { { "pimlox" }, std::nullopt },
        { { "pimlox", s }, std::nullopt },
        { { "pimlox", s, "out" }, "out" },
        { { "pimlox", "-v", s, "a/b c", "extra" }, "a/b c" },
        { { "pimlox", s, s }, s },
        { { "pimlox", s, s, "later" }, s },
        { { "pimlox", "--Export-Arcade-Previews", "out" }, std::nullopt },
        { { "pimlox", s + "=out" }, std::nullopt },
        { { "pimlox", "out", s }, std::nullopt },
        { { s, "dir" }, "dir" },
        { { "pimlox", s, "" }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OstrelApp::exportDirectory(c.arguments), c.directory) << ::testing::PrintToString(c.arguments);
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the child build its window on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", work.filePath("config"));
        env.insert("HOME", work.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.setProgram(QStringLiteral(PIMLOX_PROGRAM));
    }
    void TearDown() override
    {
        // A failed assertion leaves the test body early, possibly with the child still running.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Runs to the end; the export never needs long, but the machine may be loaded.
    void runToEnd(const QStringList& arguments)
    {
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted(30000));
        ASSERT_TRUE(process.waitForFinished(60000));
        // The exit code means something only after a normal exit, so this is settled before
        // callers read it.
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    }

    // Declared before the process so that it is destroyed after it.
    QTemporaryDir work;
    QProcess process;
};

TEST_F(ProgramTest, ExportIntoANewNestedDirectoryCreatesItAndStaysSilent)
{
    const QString target = work.filePath("previews/deep/er");
    runToEnd({ OstrelApp::exportSwitch, target });
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QFileInfo::exists(target + "/catalog.json"));
}

TEST_F(ProgramTest, ARelativeDirectoryIsResolvedAgainstTheWorkingDirectory)
{
    // The switch twice: the second occurrence is the directory.
    runToEnd({ OstrelApp::exportSwitch, OstrelApp::exportSwitch });
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(work.filePath(OstrelApp::exportSwitch)).isDir());
}

TEST_F(ProgramTest, ExportOntoARegularFileFailsWithOneLineOnStandardError)
{
    const QString file = work.filePath("occupied");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    runToEnd({ OstrelApp::exportSwitch, file });
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.startsWith(OstrelApp::exportFailurePrefix)) << err.toStdString();
    EXPECT_TRUE(err.endsWith('\n'));
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    // The 1 is the newline: with a prefix of 10 characters the line needs at least 12, so some
    // reason must follow the prefix.
    EXPECT_GT(err.size(), QString(OstrelApp::exportFailurePrefix).size() + 1);
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(ProgramTest, SwitchWithoutDirectoryOrInAnotherFormLaunchesNormally)
{
    const std::vector<QStringList> launches = {
        { OstrelApp::exportSwitch },
        { QString(OstrelApp::exportSwitch) + "=" + work.filePath("eq") },
        { "--EXPORT-ARCADE-PREVIEWS", work.filePath("upper") },
    };
    for (const auto& arguments : launches) {
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted(30000));
        // A normal launch keeps running with its window; an export would end on its own.
        EXPECT_FALSE(process.waitForFinished(1500))
            << arguments.join(' ').toStdString() << " exit " << process.exitCode();
        process.kill();
        // The same process object starts the next launch, which requires this one to have ended.
        process.waitForFinished(10000);
        EXPECT_FALSE(QFileInfo::exists(work.filePath("eq")));
        EXPECT_FALSE(QFileInfo::exists(work.filePath("upper")));
    }
}

TEST_F(ProgramTest, ARequestToEndTheProgramQuitsThroughItsNormalPath)
{
    process.setArguments({});
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));
    // The console writes its first document once the window is built.
    const QString settings = work.filePath("config/pimlox/pimlox.ini");
    // Polls for up to 600 × 50 ms, about 30 seconds; the wait doubles as the pause between looks.
    for (int i = 0; i < 600 && !QFileInfo::exists(settings); ++i)
        process.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(settings));
    ASSERT_EQ(process.state(), QProcess::Running);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    // Ended by its own quit, not by the signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
