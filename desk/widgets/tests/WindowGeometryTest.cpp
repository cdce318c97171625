#include "widgets/WindowGeometry.h"
#include "widgets/StationIcon.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

using namespace desk;

namespace {

struct FitCase {
    const char* name;
    QRect available;
    QSize expected;
};
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitClientSizeTest : public ::testing::TestWithParam<FitCase> { };

// The main window is laid out for 1024 x 765 and still works at 800 x 540.
TEST_P(FitClientSizeTest, KeepsTheLaidOutSizeWhereItFitsWithItsFrame)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitClientSize(QSize(1024, 765), QSize(800, 540), c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, FitClientSizeTest,
    ::testing::Values(FitCase { "FullHd", QRect(0, 0, 1920, 1040), QSize(1024, 765) },
        FitCase { "LaptopWithPanel", QRect(0, 28, 1366, 740), QSize(1024, 704) },
        FitCase { "LaptopBare", QRect(0, 0, 1366, 768), QSize(1024, 732) },
        FitCase { "SmallerThanTheLeast", QRect(0, 0, 800, 600), QSize(800, 564) },
        FitCase { "NoScreenKnown", QRect(), QSize(1024, 765) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceInsideTest, CentresOverTheOwnerAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1366, 740);
    EXPECT_EQ(PlaceInside(QSize(581, 425), QRect(100, 50, 1024, 700), screen), QPoint(100 + 221, 50 + 137));
    // An owner pushed to the bottom right: the face is pulled back inside.
    EXPECT_EQ(PlaceInside(QSize(581, 425), QRect(1000, 600, 1024, 700), screen), QPoint(1366 - 581, 740 - 425));
    EXPECT_EQ(PlaceInside(QSize(581, 425), QRect(-900, -600, 1024, 700), screen), QPoint(0, 0));
    EXPECT_EQ(PlaceInside(QSize(581, 425), screen, screen), QPoint(392, 157));
}

TEST(WindowGeometryTest, SizeChosenByTheOperatorComesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    QWidget first;
    first.setObjectName(QStringLiteral("TFormTest"));
    EXPECT_FALSE(RestoreWindowGeometry(&first)) << "nothing stored yet";
    first.resize(640, 430);
    first.show();
    SaveWindowGeometry(&first);

    QWidget other;
    other.setObjectName(QStringLiteral("TFormOther"));
    other.resize(300, 200);
    EXPECT_FALSE(RestoreWindowGeometry(&other)) << "each window keeps its own";
    EXPECT_EQ(other.size(), QSize(300, 200));

    QWidget second;
    second.setObjectName(QStringLiteral("TFormTest"));
    ASSERT_TRUE(RestoreWindowGeometry(&second));
    EXPECT_EQ(second.size(), QSize(640, 430));
}

TEST(StationIconTest, CarriesEverySizeAWindowAsksFor)
{
    const QIcon icon = StationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : { 16, 32, 48, 256 }) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
    }
}

} // namespace
