// Opening the desktop's settings application, and reading the reduce-motion preference.
#include "Platform/ReduceMotion.h"
#include "Platform/SystemSettings.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks how the settings application is chosen and opened, and how the reduce-motion answer is
// formed from two desktop configuration files. The fake records what would be launched, so no
// program starts. The override is global and is cleared after use.
TEST(SystemSettings, OpensOnlyWhatItFound)
{
    FakeSystemSettings none(std::nullopt);
    none.open();
    EXPECT_TRUE(none.launched.isEmpty());
    FakeSystemSettings found(QString("/usr/bin/gnome-control-center"));
    found.open();
    EXPECT_EQ(found.launched, QStringList({ "/usr/bin/gnome-control-center" }));
}

TEST(SystemSettings, LooksForTheKnownDesktopsInOrder)
{
    EXPECT_EQ(SystemSettings::candidates(), QStringList({ "gnome-control-center", "systemsettings" }));
}

void write(const QString& path, const QByteArray& text)
{
    // WriteOnly truncates, so each call replaces the whole file. The text is flushed when f is
    // destroyed, before the caller reads the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(ReduceMotion, ReadsTheDesktopsAnimationSwitches)
{
    QTemporaryDir dir;
    const QString gtk = dir.filePath("settings.ini");
    const QString kde = dir.filePath("kdeglobals");
    // Neither file exists yet, and that counts as motion allowed.
    EXPECT_FALSE(ReduceMotion::readFrom(gtk, kde));
    write(gtk, "[Settings]\ngtk-enable-animations=true\n");
    EXPECT_FALSE(ReduceMotion::readFrom(gtk, kde));
    write(gtk, "[Settings]\ngtk-enable-animations=false\n");
    EXPECT_TRUE(ReduceMotion::readFrom(gtk, kde));
    // This file no longer mentions animations, so the KDE factor decides: 0 means reduced, while
    // 0.5 still animates and gives false.
    write(gtk, "[Settings]\ngtk-theme-name=Adwaita\n");
    write(kde, "[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_TRUE(ReduceMotion::readFrom(gtk, kde));
    write(kde, "[KDE]\nAnimationDurationFactor=0.5\n");
    EXPECT_FALSE(ReduceMotion::readFrom(gtk, kde));
}

TEST(ReduceMotion, AnOverrideIsKeptUntilCleared)
{
    ReduceMotion::setOverride(true);
    EXPECT_TRUE(ReduceMotion::enabled());
    ReduceMotion::setOverride(false);
    EXPECT_FALSE(ReduceMotion::enabled());
    ReduceMotion::setOverride(std::nullopt);
}

} // namespace
