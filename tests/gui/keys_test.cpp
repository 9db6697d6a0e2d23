/*
 * Checks the main window's keyboard handling on a window with no real ports and a constant
 * simulated meter. Each named action must fire once from its key, and Ctrl+Z must undo a drag-zoom
 * on the graph. Toolbar tooltips must show each label followed by its shortcut in brackets. The
 * fixture shows and activates the window before each test so the key events reach its shortcuts.
 */
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "gui/gui_test_support.h"

#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace slm {
namespace {

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(test::quietOptions());
        window->resize(1000, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Fails the test at setup if the window never becomes active, instead of letting every key
        // check fail later.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(KeysTest, EachKeyTriggersItsCommand)
{
    const struct {
        const char* action;
        QKeyCombination key;
    } cases[] = {
        {"run", Qt::Key_F5},
        {"stop", Qt::SHIFT | Qt::Key_F5},
        {"printGraph", Qt::CTRL | Qt::Key_P},
        {"printData", Qt::CTRL | Qt::SHIFT | Qt::Key_P},
        {"export", Qt::CTRL | Qt::Key_E},
        {"exportCsv", Qt::CTRL | Qt::SHIFT | Qt::Key_E},
        {"exportCsv", Qt::CTRL | Qt::SHIFT | Qt::Key_E},
        {"exit", Qt::CTRL | Qt::Key_Q},
        {"contents", Qt::Key_F1},
        {"open", Qt::CTRL | Qt::Key_O},
        {"saveAs", Qt::CTRL | Qt::Key_S},
    };
    for (const auto& c : cases) {
        QAction* a = window->action(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        // Only whether the key reaches the command: what the command does is tested elsewhere.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        // A disabled action ignores its key, so each one is enabled here whatever the window's
        // current state.
        a->setEnabled(true);
        QSignalSpy triggered(a, &QAction::triggered);
        // keyClick takes the key and its modifiers apart, so the combination is split; for example
        // Ctrl+Shift+P becomes Key_P with Control and Shift.
        QTest::keyClick(window.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(triggered.count(), 1) << c.action;
    }
}

TEST_F(KeysTest, CtrlZUndoesTheZoom)
{
    GraphWidget* graph = window->monitor()->graphPanel()->graph();
    // A left-button drag from (100,40) to (300,150) marks a zoom rectangle, which the release
    // applies.
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(100, 40));
    QTest::mouseMove(graph, QPoint(300, 150));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(300, 150));
    ASSERT_TRUE(graph->view().zoomed());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(graph->view().zoomed());
    // Undoing the zoom also puts the vertical offset back to zero.
    EXPECT_EQ(graph->view().yOffset(), 0.0);
}

TEST_F(KeysTest, ToolbarTooltipsShowTheKeyWithoutTheAcceleratorMark)
{
    auto* toolBar = window->findChild<QToolBar*>("mainToolBar");
    ASSERT_NE(toolBar, nullptr);
    QStringList tips;
    // Separators are skipped; each other action's tooltip is read from the tool button the bar
    // made for it.
    for (QAction* a : toolBar->actions())
        if (!a->isSeparator())
            tips << qobject_cast<QToolButton*>(toolBar->widgetForAction(a))->toolTip();
    EXPECT_EQ(tips, (QStringList{"Open (Ctrl+O)", "Save as (Ctrl+S)", "Export To Excel (Ctrl+E)", "Run (F5)", "Stop (Shift+F5)",
                                 "Print Graph (Ctrl+P)", "About"}));
}

}  // namespace
}  // namespace slm
