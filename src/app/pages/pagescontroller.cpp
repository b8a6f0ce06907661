// Parameter pages: loading the model and building the pages.
#include "app/pages/pagescontroller.h"

#include "app/featureframe.h"
#include "app/focusfilter.h"
#include "app/navlist.h"
#include "app/pages/pagebuilder.h"
#include "app/yesno.h"
#include "link/devicesession.h"
#include "pages/modelloader.h"
#include "pages/mythread.h"
#include "platform/eventpump.h"
#include "platform/inifile.h"

#include <utility>
#include <vector>

namespace
{
constexpr quint64 kModelLoadLimitMs = 10000;
} // namespace

PagesController::PagesController(FeatureFrame &frame, DeviceSession &session, Widgets widgets)
    : FFrame(frame), FTexts(frame.texts()), FSession(session), FWidgets(widgets)
{
    // One handler for the page controls, made before any page is built.
    FPageEvents =
        CreateFocusFilter(FFrame.mainWindow(), [this](QObject *control) { itemEnterFocus(control); });
    // The parameter pages start empty; a model's build fills them.
    PageBuilder(*this).recreateLayouts();
}

PagesController::~PagesController()
{
    delete FPageThread; // waits for a load still running
}

void PagesController::applyModelNotes(const ModelLoadNotes &notes)
{
    const int icons[4] = {1, 8, 9, 10};
    for (int i = 0; i < 4; ++i)
        if (NavItem *item = FFrame.navigationItem(icons[i]))
            FFrame.loadImage(item->image(), notes.icons[size_t(i)]);
    for (const UserText &problem : notes.problems)
        FFrame.message(FTexts.say(problem), smLog);
}

void PagesController::LoadParameterModel(const QString &section)
{
    // One load at a time: a worker still loading is let finish, and its model is taken over
    // first so that its waiter is released.
    if (FPageThread && !FPageThread->taken)
        TakeOverModelLoad();
    DeviceSession &session = FSession;
    // The same controller's model again (a language change): the pages come back with the
    // values they show now, unsent edits included, not with the last read. They are kept in
    // an image of their own for the rebuild.
    FShownSettings.clear();
    if (section.isEmpty() && FPagesFilled && session.connected() && session.settingsRead()) {
        FShownSettings.assign(session.settingsImage().begin(), session.settingsImage().end());
        ControlsToSettings(ImageSpan(FShownSettings.data(), kImageSize));
    }
    if (!section.isEmpty())
        session.NameDemoModel(section);
    const IniFile *langIni = FTexts.ini();
    if (!langIni)
        return;
    const QString chosen = ChooseModelSections(*langIni, section, session.deviceType(),
                                               session.hardwareVersion(), session.firmwareVersion())
                               .chosen();
    ModelLoadNotes notes;
    ReadParameterModel(*langIni, chosen, FVersion, &notes);
    applyModelNotes(notes);
}

void PagesController::StartModelLoad()
{
    if (FPageThread) {
        // An earlier identification's load ends first; its model is no longer wanted.
        delete FPageThread; // waits for it
        FPageThread = nullptr;
    }
    FPageReady = false;
    const IniFile noIni;
    const IniFile *langIni = FTexts.ini();
    auto *thread = new MyThread(true, langIni ? *langIni : noIni, FSession.Identity(), &FFrame.mainWindow());
    QObject::connect(thread, &QThread::finished, &FFrame.mainWindow(),
                     [this, guard = QPointer<MyThread>(thread)] {
                         if (guard && guard == FPageThread) {
                             TakeOverModelLoad();
                             EventPump::instance().wake();
                         }
                     });
    FPageThread = thread;
    thread->start();
}

void PagesController::TakeOverModelLoad()
{
    if (!FPageThread)
        return;
    FPageThread->wait();
    if (!FPageThread->done())
        return; // not started (or still running after all): nothing to take over yet
    if (!FPageThread->taken) {
        FPageThread->taken = true;
        FVersion = std::move(FPageThread->model());
        applyModelNotes(FPageThread->notes());
    }
    FPageReady = true;
}

void PagesController::ForgetModel()
{
    // A load still running for the controller before would bring its model back.
    delete FPageThread; // waits for it
    FPageThread = nullptr;
    FPageReady = false;
    FVersion = VERSION();
    FShownSettings.clear();
    FUnsentEdits = UnsentEdits();
    BuildPages(nullptr);
}

bool PagesController::WaitModelLoaded()
{
    if (FPageReady || !FPageThread)
        return FPageReady;
    EventPump &pump = EventPump::instance();
    // Virtual time does not pass while the worker runs: join it for real, or the virtual
    // clock would jump to the deadline.
    if (dynamic_cast<VirtualEventPump *>(&pump))
        FPageThread->wait(QDeadlineTimer(qint64(kModelLoadLimitMs)));
    pump.pumpUntil(
        [this] {
            if (!FPageReady && FPageThread && FPageThread->isFinished())
                TakeOverModelLoad();
            return FPageReady;
        },
        pump.tickCount() + kModelLoadLimitMs);
    if (!FPageReady)
        FFrame.message(
            FTexts.say({"model_slow",
                        "The parameter model of %1 did not load within %2 seconds; no pages are shown.",
                        {FSession.deviceType(), QString::number(kModelLoadLimitMs / 1000)}}),
            smLog);
    return FPageReady;
}

UnsentEdits PagesController::PagesEdits() const
{
    // In the layout of the controller the pages show, which may no longer be the one identified.
    return UnsentEdits::Of(FSession.controllerImage(),
                           PageImageFormat::Of(FPagesController.deviceType, FPagesController.hardware),
                           FVersion, FPageValues, FTexts.language());
}

void PagesController::ControllerIdentified()
{
    FUnsentEdits = UnsentEdits();
    FUnsentController = ControllerIdentity();
    // The image the session holds is still the one the pages were filled from: the read comes next.
    if (!FPagesFilled || FSession.demoMode())
        return;
    FUnsentEdits = PagesEdits();
    FUnsentController = FPagesController;
}

bool PagesController::HasUnsentEdits() const
{
    return !FSession.demoMode() && showsController(FSession.Identity()) && !PagesEdits().isEmpty();
}

bool PagesController::MayReplaceUnsentEdits(const UserText &question)
{
    if (!HasUnsentEdits())
        return true;
    // No is the default answer: Yes throws the edits away.
    if (!AskYesNo(&FFrame.mainWindow(), FTexts,
                  FTexts.CommonText(QStringLiteral("InfoTitle"), QStringLiteral("Information")),
                  FTexts.say(question), QString(), false))
        return false;
    // The user chose the read: until it comes the pages show what the controller holds, so
    // nothing of the edits is kept over it.
    ShowControllerValues();
    return true;
}

void PagesController::BuildParameterPages()
{
    const std::vector<uint8_t> shown = std::exchange(FShownSettings, {});
    if (!shown.empty())
        BuildPages(shown.data());
    else
        BuildPages(FSession.settingsRead() ? FSession.settingsImage().data() : nullptr);
}

void PagesController::BuildPagesFromRead()
{
    FShownSettings.clear();
    const DeviceSession &session = FSession;
    BuildPages(session.settingsRead() ? session.settingsImage().data() : nullptr, true);
}

void PagesController::BuildParameterPages(ImageView settings)
{
    FShownSettings.clear();
    BuildPages(settings.data());
}

void PagesController::BuildPages(const uint8_t *settings, bool read)
{
    const bool sameController = FPagesFilled && FPagesController == FSession.Identity();
    FPagesFilled = false;
    FChosenProfile = -1;
    FPagesController = ControllerIdentity();
    const DeviceSession &session = FSession;
    const ControllerIdentity controller = session.Identity();
    const bool identified = session.connected() && !controller.deviceType.isEmpty() &&
                            !controller.hardware.isEmpty() && !controller.firmware.isEmpty();
    PageBuilder(*this).build(identified && settings);
    // Pages without device values show the model's defaults; they are never written.
    if (identified && settings) {
        FPagesController = controller;
        const ImageView image(settings, kImageSize);
        if (read && !FUnsentEdits.isEmpty()) {
            QString note;
            const std::vector<uint8_t> shown = ApplyKeptEdits(image, &note);
            FillPagesFromImage(ImageView(shown.data(), kImageSize), sameController);
            // Told over the pages it is about, once the read has ended.
            FNoteAfterRead = note;
        } else {
            FillPagesFromImage(image, sameController);
        }
    }
    FFrame.sharedControlsChanged();
}

void PagesController::TellNoteAfterRead()
{
    if (!FNoteAfterRead.isEmpty())
        FFrame.message(std::exchange(FNoteAfterRead, QString()), smLogAndDialog);
}

std::vector<uint8_t> PagesController::ApplyKeptEdits(ImageView read, QString *note)
{
    std::vector<uint8_t> image(read.begin(), read.end());
    const bool sameController = FUnsentController == FPagesController;
    const UnsentEdits edits = std::exchange(FUnsentEdits, {});
    if (edits.isEmpty())
        return image; // the pages held no edit: nothing to keep or to tell
    switch (sameController ? edits.against(read) : UnsentEdits::Found::OtherSettings) {
    case UnsentEdits::Found::Written:
        // The controller took them, though its closing acknowledgement never came.
        *note = FTexts.CommonText(
            QStringLiteral("edits_written"),
            QStringLiteral("The controller was read again. It holds your changes: they were "
                           "written to it after all."));
        break;
    case UnsentEdits::Found::NotWritten:
        edits.applyTo(ImageSpan(image.data(), kImageSize));
        *note = FTexts.CommonText(
            QStringLiteral("edits_kept"),
            QStringLiteral("The controller was read again. The pages keep your changes that "
                           "were not written to it: press Apply to write them."));
        break;
    case UnsentEdits::Found::OtherSettings:
        *note =
            FTexts.CommonText(QStringLiteral("edits_dropped"),
                              QStringLiteral("The controller was read again and holds other settings than "
                                             "before: the pages show what it holds now. Your changes that "
                                             "were not written to it are gone."));
        break;
    }
    return image;
}
