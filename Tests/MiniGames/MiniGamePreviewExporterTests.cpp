// The preview export: the catalog's exact bytes, six 960 x 540 pictures of the preview moment, the first failure
// ending the export, and the program's export switch end to end.
#include "MiniGames/MiniGamePreviewExporter.h"

#include "App/OstrelApp.h"
#include "MiniGames/MiniGameLibrary.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// In library order, which is also the order in which the pictures are written. The tests that stop
// an export partway depend on it.
const std::vector<std::string> libraryIDs { "block-breaker", "rally", "marble-run", "alien-attack", "hoops", "tennis" };

// The catalog as the arcade writes it, byte for byte.
const char* const expectedCatalog = R"([
  {
    "action" : "LAUNCH",
    "duration" : 90,
    "id" : "block-breaker",
    "instructions" : "Turn left and right to move the paddle. TAP to launch the ball. Hit with the paddle's edges to change its angle. Clear both sectors in 90 seconds; three missed balls end the run.",
    "title" : "BLOCK BREAKER",
    "unlockScore" : 160
  },
  {
    "action" : "TURBO",
    "duration" : 90,
    "id" : "rally",
    "instructions" : "Turn your AirPod left and right to steer the red car. TAP for a short turbo boost, then let it recharge. Collect gold tokens and pass traffic for points. Stay on the road: collisions and prolonged off-road driving cost a life. Reach the finish after 90 seconds with a life left.",
    "title" : "RALLY",
    "unlockScore" : 250
  },
  {
    "action" : "BRAKE",
    "duration" : 90,
    "id" : "marble-run",
    "instructions" : "Tilt your AirPods left\/right and forward\/back to roll the marble. TAP for a short brake. Collect all 4 gems, then reach the checkered cup. Gems save your position. Clear 3 boards in 90 seconds; holes cost a life.",
    "title" : "MARBLE RUN",
    "unlockScore" : 200
  },
  {
    "action" : "FIRE",
    "duration" : 75,
    "id" : "alien-attack",
    "instructions" : "Turn your AirPod left and right to move the ship. TAP to fire a laser. Dodge the pink enemy bolts and stop the descending aliens: hits or a breached city cost a life. Clear all 3 waves to win before 75 seconds; you have 3 lives.",
    "title" : "ALIEN ATTACK",
    "unlockScore" : 300
  },
  {
    "action" : "SHOOT",
    "duration" : 60,
    "id" : "hoops",
    "instructions" : "Turn left\/right to aim and tilt up\/down to change the arc. Follow the dotted path; TAP to shoot. You have 12 balls and 60 seconds. Score 400 to unlock; sink 10 baskets to win. The hoop moves after three baskets.",
    "title" : "HOOPS",
    "unlockScore" : 400
  },
  {
    "action" : "SWING",
    "duration" : 60,
    "id" : "tennis",
    "instructions" : "Hold one AirPod in your hand. Turn it left and right to move your tennis player along the baseline. TAP when the ball reaches the glowing hit zone after its bounce. A slightly early TAP is buffered. Your position and racket impact steer the return: send your opponent into the corners. Returns build a combo; beat the opponent or land five returns in a rally to win a point. Survive 60 seconds. Three missed balls end the match.",
    "title" : "TENNIS",
    "unlockScore" : 200
  }
])";

// Gives an empty array when the file cannot be opened, so a missing file fails a comparison with
// real content instead of needing a check of its own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A fatal assertion needs a function returning void, and it leaves this helper only, not the test
// that called it.
void makeDirectory(const QString& path)
{
    // mkpath also creates missing parents, so a test can make the target and a directory inside it
    // in one call.
    ASSERT_TRUE(QDir().mkpath(path));
}

void makeFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Known content, so that a test can show afterwards that the export left the file alone.
    file.write("occupied");
}

// What the export must have written for the game: its preview state drawn at 960 x 540.
QImage expectedPicture(const MiniGameDefinition& game)
{
    // The picture comes from the exporter's own renderer. A comparison with it therefore checks
    // which state was drawn and that the file kept the pixels, not whether the drawing looks
    // right.
    const auto image = MiniGamePreviewExporter::renderPreview(
        game, MiniGamePreviewExporter::previewState(game), MiniGamePreviewExporter::previewInput);
    // One common format is needed because a PNG may load in another format than the one it was
    // drawn in. A failed rendering becomes a null image, which cannot equal a 960 x 540 picture.
    return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

// Gives each test a temporary directory of its own, so files left by one export cannot affect the
// next test.
class PreviewExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::app();
        ASSERT_TRUE(work.isValid());
    }
    QString at(const QString& name) const { return work.filePath(name); }

    // Removes the directory and its content when the fixture is destroyed.
    QTemporaryDir work;
};

TEST_F(PreviewExport, CatalogIsTheArcadesExactPrettyPrintedSortedForm)
{
    // Besides the values this fixes the layout: keys in alphabetical order, a space on both sides
    // of the colon, slashes written as \/ and no newline after the last bracket.
    EXPECT_EQ(MiniGamePreviewExporter::catalogJson(MiniGamePreviewExporter::catalog(MiniGameLibrary::games())),
        expectedCatalog);
}

TEST_F(PreviewExport, WritesTheCatalogAndSixPicturesIntoANewNestedDirectory)
{
    // None of the three levels exists yet, so the export has to create the parents as well.
    const QString target = at("one/two/three");
    MiniGamePreviewExporter::exportTo(target);

    QStringList expected { "catalog.json" };
    for (const std::string& id : libraryIDs)
        expected << QString::fromStdString(id) + ".png";
    // The list starts as the catalog followed by the games in library order, while the directory
    // listing comes back sorted by name.
    expected.sort();
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(readAll(target + "/catalog.json").toStdString(), expectedCatalog);

    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        const QString file = target + "/" + QString::fromStdString(game.id) + ".png";
        // Naming the format makes Qt use its PNG reader, so a file of another type with a .png
        // name does not load.
        QImage picture(file, "PNG");
        ASSERT_FALSE(picture.isNull()) << game.id;
        EXPECT_EQ(picture.size(), QSize(960, 540)) << game.id;
        // The picture is the game a moment after its start, not a fresh or a longer-played state.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), expectedPicture(game)) << game.id;
    }
}

TEST_F(PreviewExport, PreviewStateIsOneTapThenThreeQuartersOfASecond)
{
    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        MiniState state = game.makeState(42);
        game.action(state, MiniInput { 0.5, 0.55 });
        // 45 steps of 1/60 second make 0.75 seconds. The step size matters too: the states are
        // compared for equality, and one step of 0.75 could end in a different state.
        for (int k = 0; k < 45; ++k)
            game.step(state, 1.0 / 60.0, MiniInput { 0.5, 0.55 });
        const MiniState preview = MiniGamePreviewExporter::previewState(game);
        EXPECT_EQ(preview, state) << game.id;
        EXPECT_NEAR(preview.elapsed, 0.75, 1e-9) << game.id;
    }
}

TEST_F(PreviewExport, ASecondRunOverwritesWithTheSameBytes)
{
    const QString target = at("again");
    MiniGamePreviewExporter::exportTo(target);
    // Kept in memory because the second run writes to the same paths.
    const QByteArray catalog = readAll(target + "/catalog.json");
    const QByteArray hoops = readAll(target + "/hoops.png");
    // A stale file of the same name is replaced, not appended to.
    QFile stale(target + "/rally.png");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The filler is not a PNG. If the new picture were appended to it, the file would not load and
    // the size checked at the end would not be 960 x 540.
    stale.write(QByteArray(100000, 'x'));
    // Closing flushes the filler to disk before the export meets the file.
    stale.close();

    MiniGamePreviewExporter::exportTo(target);
    EXPECT_EQ(readAll(target + "/catalog.json"), catalog);
    EXPECT_EQ(readAll(target + "/hoops.png"), hoops);
    EXPECT_EQ(QImage(target + "/rally.png", "PNG").size(), QSize(960, 540));
}

TEST_F(PreviewExport, ARegularFileInPlaceOfTheDirectoryFailsWithTheFileSystemsError)
{
    makeFile(at("taken"));
    try {
        MiniGamePreviewExporter::exportTo(at("taken"));
        // Reached only when nothing was thrown. Without it an export that wrongly succeeds would
        // skip the checks in the handler unnoticed.
        FAIL() << "the export succeeded";
    } catch (const std::filesystem::filesystem_error& error) {
        // Error codes are equal only if value and category both match, so the exporter has to
        // report in the generic category.
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::not_a_directory));
        EXPECT_EQ(error.path1(), at("taken").toStdString());
    }
    // The failed export must not have replaced or emptied the file that was in its way.
    EXPECT_EQ(readAll(at("taken")), "occupied");

    // A regular file among the missing parents fails the same way.
    EXPECT_THROW(MiniGamePreviewExporter::exportTo(at("taken/below")), std::filesystem::filesystem_error);
}

TEST_F(PreviewExport, AnUnwritablePictureEndsTheExportThere)
{
    const QString target = at("stop");
    // A directory where marble run's picture belongs: the third picture cannot be written.
    makeDirectory(target + "/marble-run.png");
    try {
        MiniGamePreviewExporter::exportTo(target);
        FAIL() << "the export succeeded";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::is_a_directory));
        // The error has to name the picture that failed, not the target directory.
        EXPECT_EQ(error.path1(), (target + "/marble-run.png").toStdString());
    }
    // The catalog comes last: none names pictures that are not there.
    EXPECT_FALSE(QFileInfo::exists(target + "/catalog.json"));
    // Pictures finished before the failure stay in place; the export does not roll them back.
    EXPECT_TRUE(QFileInfo(target + "/block-breaker.png").isFile());
    EXPECT_TRUE(QFileInfo(target + "/rally.png").isFile());
    for (const char* later : { "alien-attack.png", "hoops.png", "tennis.png" })
        EXPECT_FALSE(QFileInfo::exists(target + "/" + later)) << later;
}

// Files this process writes may grow to `bytes` and no further, as on a disk that is nearly full; the
// write past the limit fails with "file too large" instead of ending the process.
class FileSizeLimit
{
public:
    // The limit and the signal setting apply to the whole process, so an instance should live only
    // as long as the export under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so there
        // is no moment in which a write could kill the test run. The previous handler is kept for
        // the destructor.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays, which lets an ordinary process
        // raise the soft one again afterwards.
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the steps in reverse: the old limit returns before the old handler, so the default
    // action cannot meet the low limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // Must be checked before the export, since without the limit the writes would succeed and the
    // test would prove nothing.
    [[nodiscard]] bool active() const { return m_active; }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

TEST_F(PreviewExport, AWriteCutShortLeavesTheOldFileOrNoneButNeverATruncatedOne)
{
    struct Case
    {
        const char* name;
        // Bytes allowed for each single file, not for the export as a whole.
        rlim_t limit;
        // The file expected to hit the limit, relative to the target.
        QString failing;
        MiniGamePreviewExporter::Renderer render;
    };
    // Pictures of a few bytes fit below a limit that the catalog does not.
    const auto tiny = [](const MiniGameDefinition&, const MiniState&, const MiniInput&) -> std::optional<QImage> {
        // Four pixels, so the PNG stays well under 512 bytes and the catalog is the first file to
        // exceed the limit.
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    const QByteArray old = "the picture of an earlier export";
    // The first case lets six tiny pictures through and fails at the catalog. The second draws
    // real pictures, and the very first one passes 8192 bytes, so nothing new gets written.
    for (const Case& c : { Case { "catalog", 512, "catalog.json", tiny },
             Case { "first picture", 8192, "block-breaker.png", &MiniGamePreviewExporter::renderPreview } }) {
        SCOPED_TRACE(c.name);
        const QString target = at(QString("full-") + c.name);
        makeDirectory(target);
        QFile earlier(target + "/" + c.failing);
        // The earlier file is written and closed before the limit applies, so setting up the case
        // cannot fail because of it.
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(old);
        earlier.close();
        {
            // The inner block ends the limit before the results are read and before the next case
            // prepares its files.
            const FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            try {
                MiniGamePreviewExporter::exportTo(target, MiniGameLibrary::games(), c.render);
                FAIL() << "the export succeeded";
            } catch (const std::filesystem::filesystem_error& error) {
                EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_too_large));
                EXPECT_EQ(error.path1(), (target + "/" + c.failing).toStdString());
            }
        }
        // Unchanged old content means that the target was not truncated before the new data was
        // complete.
        EXPECT_EQ(readAll(target + "/" + c.failing), old);
        // No temporary file is left beside it, and nothing after the failure was written: the
        // catalog comes after every picture, so a failed picture leaves none naming it.
        QStringList expected { c.failing };
        // With the catalog failing, all the pictures were already written. With the first picture
        // failing, the earlier file is the only one in the directory.
        if (c.failing == "catalog.json") {
            for (const MiniGameDefinition& game : MiniGameLibrary::games())
                expected << QString::fromStdString(game.id) + ".png";
        }
        expected.sort();
        // Hidden files are listed too, otherwise a leftover temporary file whose name starts with
        // a dot would go unnoticed.
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
}

TEST_F(PreviewExport, AnUnwritableCatalogFailsLastWithEveryPictureInPlace)
{
    const QString target = at("nocatalog");
    // A directory in place of the catalog blocks only the last write, after the pictures are done.
    makeDirectory(target + "/catalog.json");
    EXPECT_THROW(MiniGamePreviewExporter::exportTo(target), std::filesystem::filesystem_error);
    for (const MiniGameDefinition& game : MiniGameLibrary::games())
        EXPECT_TRUE(QFileInfo(target + "/" + QString::fromStdString(game.id) + ".png").isFile()) << game.id;
}

TEST_F(PreviewExport, AGameThatCannotBeRenderedFailsWithItsIdAndStopsTheExport)
{
    const QString target = at("render");
    std::vector<std::string> rendered;
    const auto renderer = [&rendered](const MiniGameDefinition& game, const MiniState& state,
                              const MiniInput& input) -> std::optional<QImage> {
        // Recorded before the decision to fail, so hoops appears in the list although it yields no
        // picture.
        rendered.push_back(game.id);
        if (game.id == "hoops")
            return std::nullopt;
        return MiniGamePreviewExporter::renderPreview(game, state, input);
    };
    try {
        MiniGamePreviewExporter::exportTo(target, MiniGameLibrary::games(), renderer);
        FAIL() << "the export succeeded";
    } catch (const MiniGamePreviewExporter::ExportError& error) {
        EXPECT_EQ(error.kind(), MiniGamePreviewExporter::ExportError::Case::renderFailed);
        EXPECT_EQ(error.gameID(), "hoops");
        // The message carries the id in quotes, in the form a caller would print.
        EXPECT_STREQ(error.what(), "renderFailed(\"hoops\")");
    }
    // Tennis is absent: after the failure the export does not even ask for the next picture.
    EXPECT_EQ(rendered, (std::vector<std::string> { "block-breaker", "rally", "marble-run", "alien-attack", "hoops" }));
    EXPECT_TRUE(QFileInfo(target + "/alien-attack.png").isFile());
    EXPECT_FALSE(QFileInfo::exists(target + "/hoops.png"));
    EXPECT_FALSE(QFileInfo::exists(target + "/tennis.png"));
    // No catalog names pictures that are not there.
    EXPECT_FALSE(QFileInfo::exists(target + "/catalog.json"));

    // An empty picture counts as no picture.
    const auto empty = [](const MiniGameDefinition&, const MiniState&, const MiniInput&) -> std::optional<QImage> {
        // The optional does hold a value here, a null image, so the export has to look at the
        // image itself and not just at whether one was returned.
        return QImage();
    };
    try {
        MiniGamePreviewExporter::exportTo(at("empty"), MiniGameLibrary::games(), empty);
        FAIL() << "the export succeeded";
    } catch (const MiniGamePreviewExporter::ExportError& error) {
        // Each game would fail with this renderer; the error names block-breaker because it comes
        // first.
        EXPECT_STREQ(error.what(), "renderFailed(\"block-breaker\")");
    }
}

TEST(PreviewCatalogWriter, EscapesAndNumbersAsTheArcadeWritesThem)
{
    // Values are given in the order id, title, instructions, unlock score, duration, action, which
    // differs from the sorted order of the output.
    const std::vector<MiniGamePreviewExporter::CatalogEntry> entries {
        { "a/b", "Q\"uote\\", "line\nnext\ttab\x01", -5, 75.5, "GO" },
        { "z", "", "caf\xC3\xA9", 0, 0.25, "" },
    };
    EXPECT_EQ(MiniGamePreviewExporter::catalogJson(entries),
        "[\n"
        "  {\n"
        "    \"action\" : \"GO\",\n"
        "    \"duration\" : 75.5,\n"
        "    \"id\" : \"a\\/b\",\n"
        "    \"instructions\" : \"line\\nnext\\ttab\\u0001\",\n"
        "    \"title\" : \"Q\\\"uote\\\\\",\n"
        "    \"unlockScore\" : -5\n"
        "  },\n"
        "  {\n"
        "    \"action\" : \"\",\n"
        "    \"duration\" : 0.25,\n"
        "    \"id\" : \"z\",\n"
        "    \"instructions\" : \"caf\xC3\xA9\",\n"
        "    \"title\" : \"\",\n"
        "    \"unlockScore\" : 0\n"
        "  }\n"
        "]");
}

// The built program, started with the switch, under a private home so no user settings are touched.
class ExportProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::app();
        ASSERT_TRUE(work.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform chosen for the test run would otherwise be inherited, and the program could
        // not show that it copes without that setting.
        env.remove("QT_QPA_PLATFORM");
        // The directory is named but not created, so its absence after a run shows that nothing
        // was saved there.
        env.insert("XDG_CONFIG_HOME", work.filePath("config"));
        env.insert("HOME", work.path());
        process.setProcessEnvironment(env);
        // Relative paths given to the program resolve here, inside the temporary directory.
        process.setWorkingDirectory(work.path());
        // PIMLOX_PROGRAM has to be a string literal supplied by the build, since QStringLiteral
        // accepts nothing else.
        process.setProgram(QStringLiteral(PIMLOX_PROGRAM));
    }
    void TearDown() override
    {
        // A timeout in run leaves the program going. It is stopped here before the temporary
        // directory it works in is removed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Runs the program to its end and requires a normal exit. After a crash the exit code that the
    // tests read next would have no meaning.
    void run(const QString& directory)
    {
        process.setArguments({ OstrelApp::exportSwitch, directory });
        process.start();
        ASSERT_TRUE(process.waitForStarted(30000));
        ASSERT_TRUE(process.waitForFinished(90000));
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    }

    QTemporaryDir work;
    // Declared after the directory and therefore destroyed before it.
    QProcess process;
};

TEST_F(ExportProgram, WritesTheSameCatalogAndPicturesWithoutADisplayAndExitsZero)
{
    // A relative path, resolved against the program's working directory; no display is needed.
    run("out/previews");
    EXPECT_EQ(process.exitCode(), 0);
    // Nothing may be printed to standard error on success, not even a warning from Qt.
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
    const QString target = work.filePath("out/previews");
    EXPECT_EQ(readAll(target + "/catalog.json").toStdString(), expectedCatalog);
    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        QImage picture(target + "/" + QString::fromStdString(game.id) + ".png", "PNG");
        EXPECT_EQ(picture.size(), QSize(960, 540)) << game.id;
        // The pictures from the separate process are compared with ones drawn in this process, so
        // the rendering must not depend on the platform setting removed above.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), expectedPicture(game)) << game.id;
    }
    // No user settings were written by an export run.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("config")));
}

TEST_F(ExportProgram, AFailedPictureWritesOneLineAndExitsOne)
{
    const QString target = work.filePath("blocked");
    // Rally is second in the library, so one picture is written before the failure and marble run
    // is never reached.
    makeDirectory(target + "/rally.png");
    run(target);
    EXPECT_EQ(process.exitCode(), 1);
    // The middle part is the text that filesystem_error builds from message, error code and path.
    // The comparison covers the whole of standard error, so a second line would fail it.
    const std::string expected = std::string(OstrelApp::exportFailurePrefix)
        + "filesystem error: cannot write file: Is a directory [" + (target + "/rally.png").toStdString() + "]\n";
    EXPECT_EQ(process.readAllStandardError().toStdString(), expected);
    EXPECT_TRUE(QFileInfo(target + "/block-breaker.png").isFile());
    // The third picture must be missing, which shows that the program stopped at the failure
    // instead of skipping the blocked game.
    EXPECT_FALSE(QFileInfo::exists(target + "/marble-run.png"));
}

} // namespace
