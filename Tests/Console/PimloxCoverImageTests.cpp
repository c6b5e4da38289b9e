// Thumbnail cache and cover loading: one decode per picture, stale results dropped, wide covers
// falling back to the plain one, and drawing with no picture.
#include "Console/PimloxCoverImage.h"

#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A picture folder on disk with a few PNGs.
struct PictureFolder
{
    QTemporaryDir dir;

    // Writes a plain one-colour PNG that the lookup finds by its bare name. A failed ASSERT
    // returns from this helper alone, so the calling test still runs on.
    void add(const QString& name, QSize size, QColor colour = Qt::red)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(name + ".png")));
    }
    // The file exists, so the lookup succeeds and the failure comes from decoding its bytes. An
    // unknown name fails earlier, at the lookup itself.
    void addBroken(const QString& name)
    {
        QFile file(dir.filePath(name + ".png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // The returned function owns a copy of the path and does not refer back to this object. The
    // files must still exist while the cache loads them, so the tests declare the folder before
    // the cache and it is destroyed after it.
    PimloxImageCache::Lookup lookup()
    {
        const QString root = dir.path();
        return [root](const QString& name) -> std::optional<QString> {
            const QString path = root + "/" + name + ".png";
            return QFile::exists(path) ? std::optional<QString>(path) : std::nullopt;
        };
    }
};

// A picture is found only if its file is named after coverName: id "both" gives "both-cover", and
// the wide variant of that is stored as "both-cover-wide".
PimloxGame game(const std::string& id, ArcadeGame entry = ArcadeGame::mini)
{
    PimloxGame g;
    g.id = id;
    g.title = "GAME";
    g.coverName = id + "-cover";
    g.entryPoint = entry;
    g.unlockScore = 100;
    return g;
}

// Turns the callback request into a blocking call by spinning the event loop until the picture
// arrives. A delivered empty image still counts as a result; running out of time records a test
// failure and returns a null image.
QImage wait(PimloxImageCache& cache, const QString& name)
{
    QObject receiver;
    std::optional<QImage> result;
    cache.image(name, &receiver, [&](const QImage& image) { result = image; });
    EXPECT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    return result.value_or(QImage());
}

} // namespace

TEST(PimloxImageCache, ThumbnailSizeCutsTheLongerSideTo720)
{
    // The longer side becomes 720 and the other keeps the ratio: 1080 × 720 / 1920 = 405. A
    // picture whose longer side is 720 or less keeps its size, so 204 × 120 is not enlarged.
    EXPECT_EQ(PimloxImageCache::thumbnailSize({ 1920, 1080 }), QSize(720, 405));
    EXPECT_EQ(PimloxImageCache::thumbnailSize({ 1080, 1920 }), QSize(405, 720));
    EXPECT_EQ(PimloxImageCache::thumbnailSize({ 204, 120 }), QSize(204, 120));
    EXPECT_EQ(PimloxImageCache::thumbnailSize({ 720, 720 }), QSize(720, 720));
}

TEST(PimloxImageCache, DecodesALargePictureIntoAThumbnailWithItsCost)
{
    testsupport::app();
    PictureFolder folder;
    folder.add("big", { 1920, 1080 });
    PimloxImageCache cache(folder.lookup());
    const QImage image = wait(cache, "big");
    EXPECT_EQ(image.size(), QSize(720, 405));
    // The cost is the thumbnail's size in bytes, not that of the source: 720 × 405 pixels × 4
    // bytes = 1166400.
    EXPECT_EQ(cache.totalCost(), 1166400);
    EXPECT_EQ(cache.decodes(), 1);
}

TEST(PimloxImageCache, SimultaneousRequestsForOnePictureDecodeItOnce)
{
    testsupport::app();
    PictureFolder folder;
    folder.add("cover", { 300, 200 });
    PimloxImageCache cache(folder.lookup());
    QObject receiver;
    std::atomic<int> delivered { 0 };
    // Requests from several threads at once, all before the first decode is done.
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            for (int k = 0; k < 5; ++k)
                cache.image("cover", &receiver, [&](const QImage& image) {
                    EXPECT_EQ(image.size(), QSize(300, 200));
                    ++delivered;
                });
        });
    for (auto& t : callers)
        t.join();
    // Four threads with five requests each make 20 callbacks. Sharing one decode must not lose a
    // caller, so the deliveries are counted as well as the decodes.
    ASSERT_TRUE(testsupport::spinUntil([&] { return delivered == 20; }));
    EXPECT_EQ(cache.decodes(), 1);
    // A later request is a hit that never reaches the worker.
    wait(cache, "cover");
    EXPECT_EQ(cache.decodes(), 1);
}

TEST(PimloxImageCache, MissingAndBrokenPicturesGiveTheEmptyImageAndAreNotKept)
{
    testsupport::app();
    PictureFolder folder;
    folder.addBroken("broken");
    PimloxImageCache cache(folder.lookup());
    EXPECT_TRUE(PimloxImageCache::isMissing(wait(cache, "absent")));
    EXPECT_TRUE(PimloxImageCache::isMissing(wait(cache, "broken")));
    // Both failures were delivered to their callers, yet neither takes up a place in the cache.
    EXPECT_EQ(cache.count(), 0);
    // A failure is tried again on the next request.
    wait(cache, "broken");
    // The two attempts at "broken" make up the total. "absent" has no path to decode, so it adds
    // nothing.
    EXPECT_EQ(cache.decodes(), 2);
}

TEST(PimloxImageCache, KeepsAtMost32PicturesAndDecodesAnEvictedOneAgain)
{
    testsupport::app();
    PictureFolder folder;
    // One picture more than the limit, so that exactly one has to go.
    for (int i = 0; i < 33; ++i)
        folder.add(QString("p%1").arg(i), { 10, 10 });
    PimloxImageCache cache(folder.lookup());
    // Waiting for each picture before asking for the next fixes the order of use, which makes p0
    // the oldest when p32 arrives.
    for (int i = 0; i < 33; ++i)
        wait(cache, QString("p%1").arg(i));
    EXPECT_EQ(cache.count(), 32);
    EXPECT_FALSE(cache.cached("p0").has_value());
    EXPECT_TRUE(cache.cached("p32").has_value());
    wait(cache, "p0");
    // 33 first decodes plus one for p0, which had been evicted.
    EXPECT_EQ(cache.decodes(), 34);
}

TEST(PimloxImageCache, AResultForAReceiverThatIsGoneIsDropped)
{
    testsupport::app();
    PictureFolder folder;
    folder.add("cover", { 50, 50 });
    PimloxImageCache cache(folder.lookup());
    bool called = false;
    {
        // The receiver dies before the event loop gets a chance to run, so the request is still
        // undelivered at that point.
        QObject receiver;
        cache.image("cover", &receiver, [&](const QImage&) { called = true; });
    }
    // The decode itself is not cancelled: its picture still lands in the cache, which also shows
    // that the work is finished.
    ASSERT_TRUE(testsupport::spinUntil([&] { return cache.count() == 1; }));
    // A callback queued behind the cache entry gets time to run here; without this the check below
    // could pass too early.
    testsupport::spinFor(20);
    EXPECT_FALSE(called);
}

TEST(PimloxCoverSource, WideVariantFirstThenThePlainCoverThenNothing)
{
    testsupport::app();
    PictureFolder folder;
    folder.add("both-cover", { 40, 20 }, Qt::red);
    folder.add("both-cover-wide", { 80, 20 }, Qt::blue);
    folder.add("plain-cover", { 30, 40 }, Qt::green);
    PimloxImageCache cache(folder.lookup());

    // The pictures all differ in size, so the size alone tells which file was shown. An empty
    // `shown` means that the placeholder stays.
    struct Case
    {
        std::string id;
        bool landscape;
        std::optional<QSize> shown;
    };
    // "both" has two files and the orientation picks one. "plain" has no wide file, so landscape
    // falls back to its 30 × 40 cover, and "none" has no file at all.
    const Case cases[] = {
        { "both", true, QSize(80, 20) },
        { "both", false, QSize(40, 20) },
        { "plain", true, QSize(30, 40) },
        { "none", true, std::nullopt },
    };
    for (const Case& c : cases) {
        PimloxCoverSource source(&cache);
        source.setGame(game(c.id), c.landscape);
        EXPECT_FALSE(source.image().has_value()) << "the placeholder shows first";
        if (c.shown) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return source.image().has_value(); })) << c.id;
            EXPECT_EQ(source.image()->size(), *c.shown) << c.id;
        } else {
            // Nothing signals that a load found no picture, so this case can only wait a while and
            // look again.
            testsupport::spinFor(50);
            EXPECT_FALSE(source.image().has_value());
        }
    }
}

TEST(PimloxCoverSource, ChangingTheGameDropsTheLoadInFlight)
{
    testsupport::app();
    PictureFolder folder;
    folder.add("first-cover", { 64, 64 }, Qt::red);
    folder.add("second-cover", { 32, 32 }, Qt::blue);
    PimloxImageCache cache(folder.lookup());
    PimloxCoverSource source(&cache);
    // No event loop turn separates the two calls, so the second game replaces the first before any
    // result can be delivered.
    source.setGame(game("first"), false);
    source.setGame(game("second"), false);
    ASSERT_TRUE(testsupport::spinUntil([&] { return source.image().has_value(); }));
    // Let the first load finish too: it must not replace the second picture.
    ASSERT_TRUE(testsupport::spinUntil([&] { return cache.count() == 2; }));
    testsupport::spinFor(20);
    EXPECT_EQ(source.image()->size(), QSize(32, 32));

    // A new load clears the picture at once.
    source.setGame(game("first"), false);
    EXPECT_FALSE(source.image().has_value());
}

TEST(PimloxCoverImage, PlaceholderSymbolSizeAndDrawingWithoutPicture)
{
    // 45 is 0.45 of 100, but the same share of 200 would be 90 and the result is 56, so the symbol
    // does not keep growing with the view.
    EXPECT_DOUBLE_EQ(PimloxCoverImage::symbolSize(100), 45);
    EXPECT_DOUBLE_EQ(PimloxCoverImage::symbolSize(200), 56);

    testsupport::app();
    // This lookup finds no file, so what is painted below can only be the placeholder.
    PimloxImageCache cache([](const QString&) { return std::nullopt; });
    for (ArcadeGame entry : allArcadeGames) {
        PimloxCoverImage view(game("x", entry), true, nullptr, &cache);
        view.resize(245, 165);
        const QImage shot = view.grab().toImage();
        // The dark fill in the corner, the yellow symbol (faint) in the middle.
        EXPECT_EQ(QColor(shot.pixel(2, 2)).red(), 23);
        // Counts pixels in a 45 × 45 square around the middle of the view whose red exceeds blue
        // by more than 10. That picks out a yellow tint even when it is faint, and more than 20
        // such pixels are needed.
        int tinted = 0;
        for (int y = 60; y < 105; ++y)
            for (int x = 100; x < 145; ++x)
                tinted += QColor(shot.pixel(x, y)).red() > QColor(shot.pixel(x, y)).blue() + 10;
        EXPECT_GT(tinted, 20) << int(entry);
    }
}

TEST(PimloxCoverImage, BundledCoversLoadForEveryCatalogGame)
{
    testsupport::app();
    for (const PimloxGame& entry : PimloxGame::catalog()) {
        for (const bool landscape : { false, true }) {
            // Built without a cache argument, so this runs on the source's default cache and the
            // real bundled pictures.
            PimloxCoverSource source;
            source.setGame(entry, landscape);
            ASSERT_TRUE(testsupport::spinUntil([&] { return source.image().has_value(); }))
                << entry.coverName << landscape;
            const QImage& image = *source.image();
            // The comparison is strict: a square cover passes as the plain one but fails as the
            // wide one.
            EXPECT_EQ(image.width() > image.height(), landscape) << entry.coverName;
        }
    }
}
