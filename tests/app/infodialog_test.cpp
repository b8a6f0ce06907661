// The information dialog, run for real (modal, offscreen) and answered as a user answers it.
#include "app/frminfo.h"
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frminfo.h"

#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// How the user answers the dialog once it is up.
using Answer = std::function<void(TfrmInfo &)>;

struct Outcome {
    bool appeared = false;
    bool enabled = false;
    bool answered = false; // ShowInfo returned through the user's answer
    const TfrmInfo *dialog = nullptr;
};

// Shows a message as a dialog and answers it; a dialog that ignores the answer is closed
// after a few seconds so the test fails instead of hanging.
Outcome showAndAnswer(TfrmInterface &w, const QString &text, const Answer &answer)
{
    Outcome out;
    bool forced = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<TfrmInfo *>(QApplication::activeModalWidget())) {
            forced = true;
            dialog->done(0);
        }
    });
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TfrmInfo *>(QApplication::activeModalWidget());
        if (!dialog || out.appeared)
            return;
        out.appeared = true;
        out.dialog = dialog;
        out.enabled = dialog->isEnabled() && dialog->ui->btnOk->isEnabled();
        answer(*dialog);
        watchdog.start(3000);
    });
    look.start();
    w.ShowInfo(text, smDialog);
    out.answered = out.appeared && !forced;
    return out;
}

TEST(InfoDialog, CanBeAnsweredEveryTimeAlsoDuringADeviceOperation)
{
    ProgramFolder folder;
    SetModalRunner(nullptr); // the real modal dialog
    auto w = std::make_unique<TfrmInterface>();
    w->show();

    const struct {
        const char *how;
        bool windowEnabled; // false: a device operation holds the main window disabled
        Answer answer;
    } cases[] = {
        {"Return", true, [](TfrmInfo &d) { user::pressKey(&d, Qt::Key_Return); }},
        {"Ok clicked", false, [](TfrmInfo &d) { user::click(d.ui->btnOk); }},
        {"Escape", false, [](TfrmInfo &d) { user::pressKey(&d, Qt::Key_Escape); }},
        {"Return", false, [](TfrmInfo &d) { user::pressKey(&d, Qt::Key_Return); }},
        {"Ok clicked", true, [](TfrmInfo &d) { user::click(d.ui->btnOk); }},
    };
    const TfrmInfo *first = nullptr;
    for (const auto &c : cases) {
        w->setEnabled(c.windowEnabled);
        const Outcome out =
            showAndAnswer(*w, QString("Send Settings to ESC...ok! (%1)").arg(c.how), c.answer);
        EXPECT_TRUE(out.appeared) << c.how;
        EXPECT_TRUE(out.enabled) << c.how << (c.windowEnabled ? "" : " while the window is disabled");
        EXPECT_TRUE(out.answered) << c.how << (c.windowEnabled ? "" : " while the window is disabled");
        if (!first)
            first = out.dialog;
        EXPECT_EQ(out.dialog, first); // one dialog, reused
    }
    w->setEnabled(true);
}

} // namespace
