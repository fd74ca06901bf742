// One look across the three windows: the application's font everywhere (the results memo keeps
// its fixed-pitch font), and every caption and grid header whole, at the default size and with
// wider fonts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <memory>
#include <string>

#include "app/Zavtestviewerform.h"
#include "assign/Zavassignform.h"
#include "schedules/Zavscheduleform.h"
#include "tests/support/fake_device_link.h"
#include "tests/support/scripted_messages.h"

namespace {

// Room the caption gets inside the control, from the style, not from the layout code.
int CaptionRoom(QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    }
    if (qobject_cast<QPushButton*>(widget))
        return widget->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->width() - 2 * 6;
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->contentsRect().width();
    return -1;
}

QString Caption(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().remove(QLatin1Char('&'));
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->wordWrap() ? QString() : label->text();
    return {};
}

// Every caption of `window` that the engineer can see, with the pixels it lacks (none: fits).
void ExpectCaptionsWhole(QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QString caption = Caption(widget);
        if (caption.isEmpty() || !widget->isVisibleTo(window)) continue;
        const int needed = widget->fontMetrics().horizontalAdvance(caption);
        EXPECT_LE(needed, CaptionRoom(widget))
            << window->windowTitle().toStdString() << ": \"" << caption.toStdString() << "\"";
    }
}

class WindowLookTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        defaultFont_ = QApplication::font();
        if (GetParam() > 0) {
            QFont wider = defaultFont_;
            wider.setPointSize(GetParam());
            QApplication::setFont(wider);
        }
        main = std::make_unique<TfrmMain>();
        assign = std::make_unique<TfrmZavAssign>();
        schedules = std::make_unique<TfrmSchedules>();
        main->show();
        assign->show();
        schedules->show();
    }
    void TearDown() override {
        schedules.reset();
        assign.reset();
        main.reset();
        QApplication::setFont(defaultFont_);
    }

    QFont defaultFont_;
    ScriptedMessages messages;
    FakeDeviceLink link;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmZavAssign> assign;
    std::unique_ptr<TfrmSchedules> schedules;
};

TEST_P(WindowLookTest, EveryWindowUsesTheApplicationsFontAtOneSize) {
    const QFont font = QApplication::font();
    for (QWidget* window : {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(assign.get()),
                            static_cast<QWidget*>(schedules.get())}) {
        EXPECT_EQ(window->font().family(), font.family()) << window->windowTitle().toStdString();
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // The results memo keeps its fixed-pitch font; menus are windows of their own.
            if (widget->isWindow() || widget == main->mmoResults ||
                main->mmoResults->isAncestorOf(widget))
                continue;
            EXPECT_EQ(widget->font().pointSizeF(), font.pointSizeF())
                << window->windowTitle().toStdString() << ": " << widget->metaObject()->className()
                << " " << Caption(widget).toStdString();
        }
    }
}

TEST_P(WindowLookTest, CaptionsAndGridHeadersAreWhole) {
    // The ones that used to be cut, by name, then every caption there is.
    EXPECT_LE(assign->cbxShowAll->fontMetrics().horizontalAdvance("Show All Records"),
              CaptionRoom(assign->cbxShowAll));
    ExpectCaptionsWhole(main.get());
    ExpectCaptionsWhole(assign.get());
    ExpectCaptionsWhole(schedules.get());

    const QHeaderView* header = assign->sgModuleList->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const char* const headers[] = {"Record",   "Chan #",    "Point ID",   "Branch",
                                   "ZAV Addr", "Set Level", "Description"};
    for (int column = 0; column < 7; ++column) {
        const QString text = QString::fromLatin1(headers[column]);
        EXPECT_EQ(assign->sgModuleList->horizontalHeaderItem(column)->text(), text);
        EXPECT_LE(header->fontMetrics().horizontalAdvance(text) + 2 * margin,
                  header->sectionSize(column))
            << headers[column];
    }
    // Rows are high enough for a line of text.
    EXPECT_GE(assign->sgModuleList->verticalHeader()->defaultSectionSize(),
              assign->sgModuleList->fontMetrics().height());
}

TEST_P(WindowLookTest, WindowsKeepTheirDrawnSizeOrGrowWithTheFont) {
    EXPECT_GE(schedules->width(), 297);
    EXPECT_GE(schedules->height(), 375);
    EXPECT_GE(assign->width(), 500);
    EXPECT_GE(assign->height(), 509);
    // All the schedule editor's controls stay inside its fixed client area.
    for (QWidget* widget : schedules->findChildren<QWidget*>()) {
        if (widget->parentWidget() != schedules.get() || !widget->isVisibleTo(schedules.get()))
            continue;
        EXPECT_TRUE(schedules->rect().contains(widget->geometry()))
            << widget->metaObject()->className() << " " << Caption(widget).toStdString();
    }
}

// 0: the application's own default font; then wider ones.
INSTANTIATE_TEST_SUITE_P(Fonts, WindowLookTest, ::testing::Values(0, 11, 14));

}  // namespace
