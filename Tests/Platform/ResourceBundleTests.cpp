// Finding pictures: loose files first, then the bundle, the compiled-in copy last; memoised loads.
#include "Platform/PictureMemo.h"
#include "Platform/ResourceBundle.h"
#include "Shell/WesternArt.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lays out small bundles in temporary folders and checks which path a lookup picks, then how
// pictures are loaded and remembered. The bundle turns a folder and a name into an optional path;
// the memo takes such a lookup as a function and keeps one image per name, including names that
// lead to no usable picture. WesternArt puts a shared memo on top, so its state carries over
// between tests.
void writePicture(const QString& path, QColor colour, int side = 3)
{
    // QImage::save does not create folders, so the parent path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

TEST(ResourceBundle, TheCompiledInCopyIsFoundWhenNoDirectoryHoldsTheBundle)
{
    testsupport::app();
    QTemporaryDir empty;
    ResourceBundle bundle(empty.path(), { empty.path(), QString() });
    EXPECT_EQ(bundle.root(), QString(ResourceBundle::compiledIn));
    const auto found = bundle.location("Pimlox", "pixel-test");
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(QImage(*found).isNull());
    EXPECT_FALSE(bundle.location("Pimlox", "no-such-picture").has_value());
}

TEST(ResourceBundle, LooseFilesComeFirstThenTheFirstCandidateBundle)
{
    testsupport::app();
    QTemporaryDir resources, first, second;
    // Each name tests one rule: saloon exists only among the loose files, bandit in both candidate
    // bundles, only-second just in the later one. Paths are compared, so the colours do not
    // matter.
    writePicture(resources.filePath("Ostrel_Ostrel.bundle/Western/saloon.png"), Qt::red);
    writePicture(first.filePath("Ostrel_Ostrel.bundle/Western/bandit.png"), Qt::green);
    writePicture(second.filePath("Ostrel_Ostrel.bundle/Western/bandit.png"), Qt::blue);
    writePicture(second.filePath("Ostrel_Ostrel.bundle/Western/only-second.png"), Qt::blue);
    QTemporaryDir missing;
    // The first candidate does not exist and is passed over, which makes the folder named first
    // the chosen bundle. saloon is still found, because loose files are looked at before it.
    ResourceBundle bundle(resources.path(), { missing.filePath("nothing"), first.path(), second.path() });
    EXPECT_EQ(bundle.location("Western", "saloon"), resources.filePath("Ostrel_Ostrel.bundle/Western/saloon.png"));
    EXPECT_EQ(bundle.location("Western", "bandit"), first.filePath("Ostrel_Ostrel.bundle/Western/bandit.png"));
    // The bundle is the first candidate that exists; later ones are not consulted.
    EXPECT_FALSE(bundle.location("Western", "only-second").has_value());
}

TEST(ResourceBundle, TheProgramsBundleHoldsTheBuiltPictures)
{
    testsupport::app();
    EXPECT_TRUE(ResourceBundle::shared().location("Pimlox", "pixel-test").has_value());
}

TEST(PictureMemo, AMissingPictureIsOneRememberedEmptyImage)
{
    testsupport::app();
    int calls = 0;
    PictureMemo memo("Western", [&](const QString&, const QString&) -> std::optional<QString> {
        ++calls;
        return std::nullopt;
    });
    const QImage a = memo.image("ghost");
    const QImage b = memo.image("ghost");
    EXPECT_EQ(a.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0);
    // Copies of a QImage share a cache key, while two separately built images have different ones.
    // Equal keys therefore mean the remembered image came back, not a second blank one.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(memo.lookups(), 1);
}

TEST(PictureMemo, LoadsAFoundFileOnceAndAnUnreadableOneAsEmpty)
{
    testsupport::app();
    QTemporaryDir dir;
    // Side 4 cannot be confused with the 1x1 image that stands for a failed load.
    writePicture(dir.filePath("good.png"), Qt::red, 4);
    QFile bad(dir.filePath("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a png");
    bad.close();
    QStringList asked;
    // Returns a path for any name without looking at the file, so bad.png counts as found and
    // fails only when it is decoded.
    PictureMemo memo("Western", [&](const QString& folder, const QString& name) -> std::optional<QString> {
        asked << folder + "/" + name;
        return dir.filePath(name + ".png");
    });
    EXPECT_EQ(memo.image("good").size(), QSize(4, 4));
    EXPECT_EQ(memo.image("good").size(), QSize(4, 4));
    EXPECT_EQ(memo.image("bad").size(), QSize(1, 1));
    // Three requests, two lookups: the second request for good was answered from memory.
    EXPECT_EQ(asked, QStringList({ "Western/good", "Western/bad" }));
}

TEST(WesternArt, NeverFailsAndRemembersEveryName)
{
    testsupport::app();
    // The memo is shared by the whole process and may already have counted other names, so only
    // the difference is checked: two requests for one name add one lookup.
    const int before = WesternArt::memo().lookups();
    const QImage first = WesternArt::image("no-such-western-picture");
    const QImage again = WesternArt::image("no-such-western-picture");
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_EQ(WesternArt::memo().lookups(), before + 1);
}

} // namespace
