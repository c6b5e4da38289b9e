// User defaults: reads from memory, writes on their own thread, atomic files, a bounded quit and safe side files.
#include "Platform/UserDefaults.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A disk on which every write takes this long, as on a busy hard disk or a network folder.
constexpr auto slowSync = 400ms;

// Counts the writes that went through the hook and makes each one slow.
struct SlowDisk
{
    std::shared_ptr<std::atomic<int>> writes = std::make_shared<std::atomic<int>>(0);
    UserDefaults::WriteHook hook() const
    {
        return [writes = writes] {
            ++*writes;
            std::this_thread::sleep_for(slowSync);
        };
    }
};

// A disk that does not answer until it is let go.
struct HangingDisk
{
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    UserDefaults::WriteHook hook() const
    {
        return [released = released] { released.wait(); };
    }
};

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What the written signal reported, and on which thread.
struct Reports
{
    std::vector<bool> results;
    bool allOnMainThread = true;
    explicit Reports(UserDefaults& defaults)
    {
        QObject::connect(&defaults, &UserDefaults::written, [this](bool ok) {
            results.push_back(ok);
            allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
        });
    }
};

// Waits for the writer, then lets its report reach the main thread.
void settle(UserDefaults& defaults)
{
    ASSERT_TRUE(defaults.waitUntilWritten(10s));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(UserDefaults, WritesReturnAtOnceOnASlowDiskAndABurstEndsWithTheLastValue)
{
    testsupport::app();
    QTemporaryDir dir;
    const QString path = dir.filePath("pimlox.ini");
    SlowDisk disk;
    {
        UserDefaults defaults(path);
        defaults.setWriteHook(disk.hook());
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= 100; ++i) {
            defaults.setData("pimlox.console.v1", bytesOf("document, " + std::to_string(i)));
            defaults.setInteger("duckHuntBestScore", i);
            // Read back at once, from memory.
            ASSERT_EQ(defaults.integer("duckHuntBestScore"), i);
        }
        // Two hundred writes in less time than one sync of the disk takes.
        EXPECT_LT(timer.elapsed(), 150);
        EXPECT_EQ(defaults.data("pimlox.console.v1"), bytesOf("document, 100"));
        ASSERT_TRUE(defaults.waitUntilWritten(10s));
        // The latest values win: the burst is one write, or two when the writer had begun
        // with the first value before the rest came.
        EXPECT_GE(disk.writes->load(), 1);
        EXPECT_LE(disk.writes->load(), 2);
        UserDefaults reread(path);
        EXPECT_EQ(reread.data("pimlox.console.v1"), bytesOf("document, 100"));
        EXPECT_EQ(reread.integer("duckHuntBestScore"), 100);
    }
    // The file is the settings format it always was.
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.contains("[General]")) << text.toStdString();
    EXPECT_TRUE(text.contains("duckHuntBestScore=100")) << text.toStdString();
    EXPECT_TRUE(text.contains("pimlox.console.v1=\"@ByteArray(document, 100)\"")) << text.toStdString();
}

TEST(UserDefaults, QuittingWithAWritePendingStoresTheLastValues)
{
    testsupport::app();
    QTemporaryDir dir;
    const QString path = dir.filePath("pimlox.ini");
    SlowDisk disk;
    {
        UserDefaults defaults(path);
        defaults.setWriteHook(disk.hook());
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= 5; ++i)
            defaults.setData("pimlox.console.v1", bytesOf("checkpoint " + std::to_string(i)));
        EXPECT_LT(timer.elapsed(), 150);
        // Quitting now, with the writer busy and the last values not yet on disk.
        EXPECT_FALSE(defaults.waitUntilWritten(0ms));
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.data("pimlox.console.v1"), bytesOf("checkpoint 5"));
}

TEST(UserDefaults, QuittingOnAHangingDiskEndsWithinTheBound)
{
    testsupport::app();
    QTemporaryDir dir;
    const QString path = dir.filePath("pimlox.ini");
    HangingDisk disk;
    QElapsedTimer timer;
    {
        UserDefaults defaults(path);
        defaults.setWriteHook(disk.hook());
        defaults.setInteger("duckHuntBestScore", 7);
        EXPECT_FALSE(defaults.waitUntilWritten(200ms));
        timer.start();
    }
    const qint64 waited = timer.elapsed();
    EXPECT_GE(waited, UserDefaults::quitWriteBound.count() - 100);
    EXPECT_LT(waited, UserDefaults::quitWriteBound.count() + 1500);
    // Let the disk answer; the writer left behind still finishes its write.
    disk.release->set_value();
    EXPECT_TRUE(testsupport::spinUntil([&] { return UserDefaults(path).integer("duckHuntBestScore") == 7; }, 5000));
}

TEST(UserDefaults, AFailedWriteAndTheNextGoodOneAreToldOnTheMainThread)
{
    testsupport::app();
    QTemporaryDir dir;
    const QString folder = dir.filePath("settings");
    ASSERT_TRUE(QDir().mkpath(folder));
    UserDefaults defaults(folder + "/pimlox.ini");
    Reports reports(defaults);
    defaults.setInteger("k", 1);
    settle(defaults);
    EXPECT_EQ(reports.results, std::vector<bool> { true });
    EXPECT_FALSE(defaults.lastWriteFailed());

    // The folder's place is taken by a file: nothing can be written there.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "blocker");
    defaults.setInteger("k", 2);
    settle(defaults);
    EXPECT_EQ(reports.results, (std::vector<bool> { true, false }));
    EXPECT_TRUE(defaults.lastWriteFailed());
    EXPECT_EQ(defaults.integer("k"), 2);

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    defaults.setInteger("k", 3);
    settle(defaults);
    EXPECT_EQ(reports.results, (std::vector<bool> { true, false, true }));
    EXPECT_FALSE(defaults.lastWriteFailed());
    EXPECT_TRUE(reports.allOnMainThread);
    EXPECT_EQ(UserDefaults(folder + "/pimlox.ini").integer("k"), 3);
}

TEST(UserDefaults, StaleTemporaryCopiesGoAtStartUnlessAnotherInstanceIsWriting)
{
    testsupport::app();
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString path = dir.filePath("pimlox.ini");
    const QString outsideFile = outside.filePath("precious");
    writeFile(outsideFile, "keep me");
    const QByteArray settings = "[General]\nduckHuntBestScore=3200\n";
    writeFile(path, settings);
    const auto plant = [&] {
        writeFile(dir.filePath("pimlox.ini.Ab12Cd"), settings);
        writeFile(dir.filePath("pimlox.ini.zzzzzz"), settings);
    };
    plant();
    // Not temporary copies of the settings: other names, a link, a folder.
    writeFile(dir.filePath("pimlox.ini.bak"), "mine");
    writeFile(dir.filePath("other.ini.Ab12Cd"), "mine");
    ASSERT_TRUE(QFile::link(outsideFile, dir.filePath("pimlox.ini.Link01")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("pimlox.ini.Dir001")));

    {
        // Another instance is writing: its temporary copy must stay.
        QLockFile other(path + ".lock");
        ASSERT_TRUE(other.lock());
        UserDefaults defaults(path);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("pimlox.ini.Ab12Cd")));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("pimlox.ini.zzzzzz")));
    }

    UserDefaults defaults(path);
    EXPECT_EQ(defaults.integer("duckHuntBestScore"), 3200);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pimlox.ini.Ab12Cd")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pimlox.ini.zzzzzz")));
    EXPECT_EQ(readAll(dir.filePath("pimlox.ini.bak")), "mine");
    EXPECT_EQ(readAll(dir.filePath("other.ini.Ab12Cd")), "mine");
    EXPECT_TRUE(QFileInfo(dir.filePath("pimlox.ini.Link01")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("pimlox.ini.Dir001")).isDir());
    EXPECT_EQ(readAll(outsideFile), "keep me");
    EXPECT_EQ(readAll(path), settings);
}

TEST(UserDefaults, ASideFileIsWrittenOnlyAsARegularFileInTheSettingsFolder)
{
    testsupport::app();
    struct Case
    {
        const char* name;
        std::function<void(const QString& at, const QString& outside)> place;
        bool written;
    };
    const std::vector<Case> cases {
        { "nothing there", [](const QString&, const QString&) {}, true },
        { "an older copy", [](const QString& at, const QString&) { writeFile(at, "older"); }, true },
        { "a link to a file elsewhere",
            [](const QString& at, const QString& outside) {
                writeFile(outside, "precious");
                ASSERT_TRUE(QFile::link(outside, at));
            },
            false },
        { "a dangling link", [](const QString& at, const QString& outside) { ASSERT_TRUE(QFile::link(outside, at)); },
            false },
        { "a folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkpath(at)); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath("target");
        UserDefaults defaults(dir.filePath("pimlox.ini"));
        const QString at = defaults.sideFilePath("pimlox.console.v1.rejected");
        c.place(at, outside);
        const QByteArray outsideBefore = readAll(outside);
        const bool outsideExisted = QFileInfo::exists(outside);
        const QFileInfo before(at);
        const bool taken = before.exists() || before.isSymLink();
        EXPECT_EQ(defaults.sideFileNameTaken("pimlox.console.v1.rejected"), taken);

        EXPECT_EQ(defaults.writeSideFile("pimlox.console.v1.rejected", bytesOf("damaged")), c.written);
        // Nothing outside the settings folder is written or created.
        EXPECT_EQ(QFileInfo::exists(outside), outsideExisted);
        EXPECT_EQ(readAll(outside), outsideBefore);
        const QFileInfo after(at);
        if (c.written) {
            EXPECT_TRUE(after.isFile() && !after.isSymLink());
            EXPECT_EQ(readAll(at), "damaged");
        } else {
            // Left as it was.
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.isDir(), before.isDir());
            if (after.isDir()) {
                EXPECT_TRUE(QDir(at).isEmpty());
            }
        }
        // No temporary copy is left beside it.
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        names.removeAll("pimlox.console.v1.rejected");
        EXPECT_TRUE(names.isEmpty()) << names.join(", ").toStdString();
    }
}

// The writing side of the kill test below: started as a child process, writes until killed.
TEST(UserDefaultsChild, WritesUntilKilled)
{
    const char* path = std::getenv("PIMLOX_DEFAULTS_KILL_PATH");
    if (!path)
        GTEST_SKIP() << "run by AKillDuringAWriteNeverLeavesATornFile";
    testsupport::app();
    UserDefaults defaults(QString::fromLocal8Bit(path));
    for (int i = 0;; ++i) {
        // Large enough that a write takes a while; each value is one letter repeated.
        defaults.setData("pimlox.console.v1", std::vector<std::uint8_t>(512 * 1024, std::uint8_t('a' + i % 26)));
        defaults.setInteger("generation", i);
        defaults.waitUntilWritten(10s);
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

TEST(UserDefaults, AKillDuringAWriteNeverLeavesATornFile)
{
    testsupport::app();
    QTemporaryDir dir;
    const QString path = dir.filePath("pimlox.ini");
    std::mt19937 random(21);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PIMLOX_DEFAULTS_KILL_PATH", path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=UserDefaultsChild.WritesUntilKilled" });
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("ready") && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("ready")) << out.toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 120)(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));

        // Whole values, from one write: never a torn or empty file.
        UserDefaults reread(path);
        const auto data = reread.data("pimlox.console.v1");
        ASSERT_TRUE(data);
        ASSERT_EQ(data->size(), 512u * 1024u);
        EXPECT_EQ(std::count(data->begin(), data->end(), data->front()), std::ptrdiff_t(data->size()));
        EXPECT_TRUE(reread.hasValue("generation"));
        // A temporary copy the kill left behind is gone with the next start.
        const QStringList left = QDir(dir.path()).entryList({ "pimlox.ini.??????" }, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    }
}
