// One copy per user and program folder: a later copy is turned away while the
// first runs, and the first leaves nothing behind when it gives up.
#include <QDir>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>

#include "app/single_instance.h"

namespace zuduze {
namespace {

TEST(SingleInstance, ReleaseLeavesNoLockForTheNextStart) {
    const QString key = QStringLiteral("zuduze-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QString lockFile = dir + QLatin1Char('/') + key + QStringLiteral(".lock");

    SingleInstance first(key);
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(QFile::exists(lockFile));
    SingleInstance second(key);
    EXPECT_FALSE(second.Acquire());

    first.Release();
    EXPECT_FALSE(QFile::exists(lockFile));
    SingleInstance third(key);
    EXPECT_TRUE(third.Acquire());
    third.Release();
}

}  // namespace
}  // namespace zuduze
