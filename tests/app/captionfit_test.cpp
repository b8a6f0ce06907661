// Every fixed caption fits its control in every language, measured with the font the control
// is drawn in.
#include "app/captionfit.h"
#include "app/captions.h"
#include "app/dialogs/frminput.h"
#include "app/files/filescontroller.h"
#include "app/frminfo.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_frminfo.h"
#include "ui_frminput.h"
#include "ui_frminterface.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace
{

QString captionOf(const QWidget *control)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(control))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(control))
        return l->text();
    return QString();
}

TEST(CaptionFit, EveryCaptionFitsInEveryLanguage)
{
    ProgramFolder folder;
    for (const char *language : {"Chinese", "English", "German", "Japanese"}) {
        auto w = std::make_unique<TfrmInterface>();
        QAction *item = nullptr;
        for (QAction *a : {w->ui->Chinese1, w->ui->English1, w->ui->German1, w->ui->Japanese1})
            if (a->objectName().startsWith(language))
                item = a;
        item->trigger();
        // What each control can show: its caption, both captions of the connect switch, the
        // device label of every device kind, the dialog's button.
        QList<QPair<QWidget *, QString>> shown;
        for (const FixedCaption &c : FixedCaptions())
            if (auto *control = w->findChild<QWidget *>(c.control)) // menu items size themselves
                shown.append({control, captionOf(control)});
        for (const char *key : {"DisConnect", "Connect"})
            shown.append({w->ui->btnConnect, w->texts().CommonText(key, "")});
        for (QAction *kind : {w->ui->LCDProgramCard1, w->ui->ESCSpeedController1}) {
            kind->trigger();
            EXPECT_LE(CaptionOverflow(w->ui->Label1, w->ui->Label1->text()), 0)
                << language << " Label1: " << w->ui->Label1->text().toStdString();
        }
        w->ShowInfo("x", smDialog);
        const TfrmInfo *info = folder.lastShown<TfrmInfo>();
        ASSERT_TRUE(info);
        shown.append({info->ui->btnOk, info->ui->btnOk->text()});

        for (const auto &[control, caption] : shown) {
            if (control == w->ui->Label1)
                continue; // measured right after each device kind above
            EXPECT_LE(CaptionOverflow(control, caption), 0)
                << language << " " << control->objectName().toStdString() << ": " << caption.toStdString();
            // Made smaller, never unreadably small.
            EXPECT_GE(control->font().pointSizeF(), 0.75 * w->font().pointSizeF()) << caption.toStdString();
        }
    }
}

// The set-up sheet dialog keeps the fixed layout the sheet's header is drawn from.
TEST(CaptionFit, TheSetUpSheetDialogFitsInEveryLanguage)
{
    ProgramFolder folder;
    auto w = std::make_unique<TfrmInterface>();
    for (QAction *language : {w->ui->Chinese1, w->ui->English1, w->ui->German1, w->ui->Japanese1}) {
        language->trigger();
        TfrmInput input(w.get());
        input.Prepare(w->files().SetupSheetInput(), QStringLiteral("sheet.pdf"));
        QList<QWidget *> controls;
        for (QLabel *label : input.ui->Panel1->findChildren<QLabel *>())
            if (label != input.ui->Image1)
                controls.append(label);
        for (QRadioButton *radio : input.ui->Panel1->findChildren<QRadioButton *>())
            controls.append(radio);
        controls << input.ui->btnOk << input.ui->btnCancel;
        for (QWidget *control : controls) {
            const QString caption = captionOf(control);
            EXPECT_FALSE(caption.isEmpty()) << control->objectName().toStdString();
            EXPECT_LE(CaptionOverflow(control, caption), 0)
                << language->objectName().toStdString() << " " << control->objectName().toStdString() << ": "
                << caption.toStdString();
            // Nothing the next control covers: a label ends before the field beside it.
            for (QWidget *other :
                 control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (other == control || !other->isVisibleTo(&input) || qobject_cast<QLabel *>(other))
                    continue;
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << control->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
        }
    }
}

TEST(CaptionFit, AShorterCaptionGetsTheFullSizeBack)
{
    ProgramFolder folder;
    auto w = std::make_unique<TfrmInterface>();
    const QFont full = w->ui->btnDefault->font();
    w->ui->German1->trigger(); // "Werkseinstellung" is too wide for the button in the normal size
    EXPECT_LT(w->ui->btnDefault->font().pointSizeF(), full.pointSizeF());
    w->ui->English1->trigger();
    EXPECT_EQ(w->ui->btnDefault->font().pointSizeF(), full.pointSizeF());
}

} // namespace
