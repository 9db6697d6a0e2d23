/*
 * Checks the clickable keys that a shown MeterPanel lays over its picture. For each key it checks
 * the resting rectangle, the tooltip caption and the pointing-hand cursor. A left press must move
 * the key to its pressed position and emit the panel's keyPressed signal once with the key's
 * index, and a release must put the key back. Every loop is driven by the kKeys table, so adding a
 * key means adding one row with its index, caption, resting geometry and pressed top-left.
 */
#include "gui/meter/meter_key.h"
#include "gui/meter/meter_panel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace slm {
namespace {

// One row per key: index is what panel.key() takes and what keyPressed carries, and pressed is the
// top-left while held, one pixel right of or below resting's top-left (Stop goes from 65,430 to
// 65,431; REC from 79,264 to 80,264).
struct KeyCase {
    int index;
    const char* caption;
    QRect resting;
    QPoint pressed;
};

const KeyCase kKeys[] = {
    {0, "Stop", {65, 430, 50, 50}, {65, 431}},
    {1, "REC", {79, 264, 38, 31}, {80, 264}},
    {2, "MaxMin", {99, 218, 50, 30}, {100, 218}},
    {3, "FastSlow", {140, 316, 30, 30}, {140, 317}},
    {4, "Level", {99, 305, 40, 50}, {100, 305}},
    {5, "AC", {136, 270, 35, 35}, {136, 271}},
};

class MeterKeyTest : public ::testing::Test {
protected:
    // Mouse events only reach the keys once the panel is shown and exposed; the ASSERT ends the
    // test if the window never appears.
    void SetUp() override
    {
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    MeterPanel panel;
};

TEST_F(MeterKeyTest, KeysLieOverThePictureWithCaptions)
{
    for (const KeyCase& c : kKeys) {
        MeterKey* key = panel.key(c.index);
        ASSERT_NE(key, nullptr) << c.caption;
        EXPECT_EQ(key->geometry(), c.resting) << c.caption;
        EXPECT_EQ(key->toolTip(), QString::fromLatin1(c.caption));
        EXPECT_EQ(key->cursor().shape(), Qt::PointingHandCursor) << c.caption;
    }
}

TEST_F(MeterKeyTest, PressSendsItsIndexOnceAndDropsTheKeyWhileHeld)
{
    QSignalSpy spy(&panel, &MeterPanel::keyPressed);
    for (const KeyCase& c : kKeys) {
        spy.clear();
        MeterKey* key = panel.key(c.index);
        // Key-local press point at the centre of the resting rectangle, e.g. 25,25 for the 50 by
        // 50 Stop key.
        const QPoint inside = QPoint(c.resting.width() / 2, c.resting.height() / 2);

        QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, inside);
        ASSERT_EQ(spy.count(), 1) << c.caption;
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.index);
        EXPECT_EQ(key->pos(), c.pressed) << c.caption;
        EXPECT_TRUE(key->isHeld());

        // Holding the key (the pointer wanders, the key repaints) sends nothing more.
        QTest::mouseMove(key, inside + QPoint(3, 2));
        // A paint while the key is held must not emit again, so the spy would catch a paint
        // handler that sends the index.
        key->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(spy.count(), 1) << c.caption;

        QTest::mouseRelease(key, Qt::LeftButton, Qt::NoModifier, inside);
        EXPECT_EQ(key->pos(), c.resting.topLeft()) << c.caption;
        EXPECT_FALSE(key->isHeld());
        EXPECT_EQ(spy.count(), 1) << c.caption << ": release sends nothing";
    }
}

TEST_F(MeterKeyTest, EachPressCountsAndOtherButtonsDoNothing)
{
    QSignalSpy spy(&panel, &MeterPanel::keyPressed);
    MeterKey* rec = panel.key(1);

    // A right-button press and release must neither emit nor move REC off its resting top-left.
    QTest::mousePress(rec, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(rec, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(rec->pos(), QPoint(79, 264));

    QTest::mouseClick(rec, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(rec, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Two full left clicks give two signals, so presses are not collapsed into one.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(MeterKeyTest, HidingAHeldKeyReleasesIt)
{
    MeterKey* level = panel.key(4);
    // Pressing Level at 5,5 moves it one pixel right to 100,305; hiding the panel with no release
    // event must drop the hold and put it back at 99,305.
    QTest::mousePress(level, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(level->pos(), QPoint(100, 305));
    panel.hide();
    EXPECT_FALSE(level->isHeld());
    EXPECT_EQ(level->pos(), QPoint(99, 305));
}

}  // namespace
}  // namespace slm
