/*
 * The About dialog. The constructor makes the decorative bands let clicks through, loads the logo
 * from the program folder, and prepares a looping 60-second slide and a one-second timer. Left
 * clicks on Text2 and Text3 reach the event filter and open the text when it is a web address.
 * Button1Click shrinks the logo, fades the first layout out and waits, swaps in the credits layout
 * and fades it in. The timer's first tick then starts the slide. Fades that wait keep pumping
 * events, so the dialog can be closed or deleted while they run.
 */
#include "app/dialogs/frmabout.h"

#include "app/programfolder.h"
#include "platform/eventpump.h"
#include "platform/shell.h"
#include "ui_frmabout.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <memory>

TfrmAbout::TfrmAbout(QWidget *owner)
    : QDialog(owner), ui(new Ui::TfrmAbout), CreditsTimer(new QTimer(this)), Slide(nullptr)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The bands over the text only paint; clicks go through to the text below.
    for (QWidget *band : {static_cast<QWidget *>(ui->Rectangle1), static_cast<QWidget *>(ui->Rectangle3),
                          static_cast<QWidget *>(ui->LogoImage)})
        band->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *band : {ui->Rectangle1, ui->Rectangle3, ui->Rectangle2})
        band->setAttribute(Qt::WA_StyledBackground);
    ui->ControlsScene->setAttribute(Qt::WA_StyledBackground);
    const QPixmap logo(ProgramFolderPath() + QStringLiteral("images/logo.png"));
    if (!logo.isNull()) {
        // Fitted into its box with its proportions kept, from the top left.
        ui->LogoImage->setPixmap(logo);
        // Keeps the proportions inside the box from the designer: a 400×100 logo in a 200×200 box
        // becomes 200×50.
        ui->LogoImage->resize(logo.size().scaled(ui->LogoImage->size(), Qt::KeepAspectRatio));
    }

    Slide = new QPropertyAnimation(ui->AniLayout, "pos", this);
    Slide->setDuration(60000);
    // A loop count of -1 repeats the scroll until the slide is stopped.
    Slide->setLoopCount(-1);
    CreditsTimer->setInterval(1000);
    CreditsTimer->setSingleShot(false);

    connect(ui->Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmAbout::Button2Click);
    connect(CreditsTimer, &QTimer::timeout, this, &TfrmAbout::CreditsTimerTimer);
    ui->Text2->installEventFilter(this);
    ui->Text3->installEventFilter(this);
    FormCreate();
}

TfrmAbout::~TfrmAbout()
{
    delete ui;
}

void TfrmAbout::FormCreate()
{
    ui->textList->clear();
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only the release of the left button counts. The event still goes on to QDialog, so the
    // labels handle it as usual.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Text2)
            Text2Click();
        else if (watched == ui->Text3)
            Text3Click();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::fade(QWidget *widget, double to, int ms, bool wait)
{
    // An opacity effect already on the widget is reused, so successive fades animate the same
    // effect. Any other effect is replaced.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // With no duration the opacity is set at once. Button1Click uses this to hide the credits
    // before fading them in.
    if (ms <= 0) {
        effect->setOpacity(to);
        return;
    }
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(ms);
    animation->setEndValue(to);
    // A flag, not the animation's deletion: deferred deletes wait for the outer event loop.
    auto finished = std::make_shared<bool>(false);
    connect(animation, &QPropertyAnimation::finished, this, [finished] {
        *finished = true;
        EventPump::instance().wake();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    if (!wait)
        return;
    EventPump &pump = EventPump::instance();
    // The flag is shared with the finished handler, so it stays alive whichever side ends first.
    // The deadline, ms plus 1000 on the pump's tick count, keeps a fade that never finishes from
    // blocking forever.
    pump.pumpUntil([finished] { return *finished; }, pump.tickCount() + quint64(ms) + 1000);
}

void TfrmAbout::Button1Click()
{
    const QPointer<TfrmAbout> self(this);
    const QRect logo = ui->LogoImage->geometry();
    auto *shrink = new QPropertyAnimation(ui->LogoImage, "size", ui->LogoImage);
    shrink->setDuration(200);
    // The logo shrinks to half size alongside the fade, without waiting.
    shrink->setEndValue(QSize(logo.width() / 2, logo.height() / 2));
    shrink->start(QAbstractAnimation::DeleteWhenStopped);

    fade(ui->FirstLayout, 0.0, 400, true);
    // The wait pumped events, so the dialog may have been closed or deleted by now. The QPointer
    // catches deletion before members are touched.
    if (!self || !isVisible())
        return;
    ui->FirstLayout->hide();
    ui->AniLayout->show();
    fade(ui->AniLayout, 0.0, 0, false);
    fade(ui->AniLayout, 1.0, 600, true);
    if (!self || !isVisible())
        return;
    CreditsTimer->start();
}

void TfrmAbout::CreditsTimerTimer()
{
    // The timer stops itself, so the slide starts once, one second after the credits appear.
    CreditsTimer->stop();
    Slide->stop();
    const QPoint from = ui->AniLayout->pos();
    Slide->setStartValue(from);
    // The end point is the column's full height above the top, so it scrolls out completely before
    // each loop restarts from `from`.
    Slide->setEndValue(QPoint(from.x(), -ui->AniLayout->height()));
    Slide->start();
}

void TfrmAbout::Button2Click()
{
    close();
}

void TfrmAbout::openLink(const QString &text)
{
    // Only a web address opens; any other text is plain text.
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        ShellOpen(QUrl(text));
}

void TfrmAbout::Text2Click()
{
    openLink(ui->Text2->text());
}

void TfrmAbout::Text3Click()
{
    openLink(ui->Text3->text());
}
