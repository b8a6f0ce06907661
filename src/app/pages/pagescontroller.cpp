// Parameter pages: loading the model and building the pages.
#include "app/pages/pagescontroller.h"

#include "app/navlist.h"
#include "app/pages/pagebuilder.h"
#include "app/pages/pageevents.h"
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

PagesController::PagesController(PagesHost host) : m_host(std::move(host))
{
    // One handler for the page controls, made before any page is built.
    FPageEvents = CreatePageEvents(m_host.window, [this](QObject *control) { itemEnterFocus(control); });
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
        if (NavItem *item = m_host.navigationItem(icons[i]))
            m_host.loadImage(item->image(), notes.icons[size_t(i)]);
    for (const UserText &problem : notes.problems)
        m_host.showInfo(m_host.say(problem), smLog);
}

void PagesController::LoadParameterModel(const QString &section)
{
    // One load at a time: a worker still loading is let finish, and its model is taken over
    // first so that its waiter is released.
    if (FPageThread && !FPageThread->taken)
        TakeOverModelLoad();
    DeviceSession &session = m_host.session;
    // The same controller's model again (a language change): the pages come back with the
    // values they show now, unsent edits included, not with the last read. They are kept in
    // an image of their own for the rebuild.
    m_shownSettings.clear();
    if (section.isEmpty() && FPagesFilled && session.connected() && session.settingsRead()) {
        m_shownSettings.assign(session.settingsImage().begin(), session.settingsImage().end());
        ControlsToSettings(ImageSpan(m_shownSettings.data(), kImageSize));
    }
    if (!section.isEmpty())
        session.NameDemoModel(section);
    const IniFile *langIni = m_host.langIni();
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
    const IniFile *langIni = m_host.langIni();
    auto *thread = new MyThread(true, langIni ? *langIni : noIni, m_host.session.Identity(), &m_host.window);
    QObject::connect(thread, &QThread::finished, &m_host.window, [this, guard = QPointer<MyThread>(thread)] {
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
        m_host.showInfo(
            m_host.say({"model_slow",
                        "The parameter model of %1 did not load within %2 seconds; no pages are shown.",
                        {m_host.session.deviceType(), QString::number(kModelLoadLimitMs / 1000)}}),
            smLog);
    return FPageReady;
}

void PagesController::KeepEditsForReread()
{
    const DeviceSession &session = m_host.session;
    const ControllerIdentity controller = session.Identity();
    m_unsentEdits = UnsentEdits();
    if (!showsController(controller) || session.demoMode())
        return;
    m_unsentEdits = UnsentEdits::Of(session.controllerImage(), PagesImageFormat(), FVersion, FPageValues,
                                    m_host.language());
    m_unsentController = controller;
}

void PagesController::BuildParameterPages()
{
    const std::vector<uint8_t> shown = std::exchange(m_shownSettings, {});
    if (!shown.empty())
        BuildPages(shown.data());
    else
        BuildPages(m_host.session.settingsRead() ? m_host.session.settingsImage().data() : nullptr);
}

void PagesController::BuildPagesFromRead()
{
    m_shownSettings.clear();
    const DeviceSession &session = m_host.session;
    BuildPages(session.settingsRead() ? session.settingsImage().data() : nullptr, true);
}

void PagesController::BuildParameterPages(ImageView settings)
{
    m_shownSettings.clear();
    BuildPages(settings.data());
}

void PagesController::BuildPages(const uint8_t *settings, bool read)
{
    FPagesFilled = false;
    m_chosenProfile = -1;
    m_pagesController = ControllerIdentity();
    const DeviceSession &session = m_host.session;
    const ControllerIdentity controller = session.Identity();
    const bool identified = session.connected() && !controller.deviceType.isEmpty() &&
                            !controller.hardware.isEmpty() && !controller.firmware.isEmpty();
    PageBuilder(*this).build(identified && settings);
    // Pages without device values show the model's defaults; they are never written.
    if (identified && settings) {
        m_pagesController = controller;
        const ImageView image(settings, kImageSize);
        if (read && !m_unsentEdits.isEmpty()) {
            QString note;
            const std::vector<uint8_t> shown = ApplyKeptEdits(image, &note);
            FillPagesFromImage(ImageView(shown.data(), kImageSize));
            // Told over the pages it is about.
            m_host.showInfo(note, smLogAndDialog);
        } else {
            FillPagesFromImage(image);
        }
    }
    m_host.sharedControlsChanged();
}

std::vector<uint8_t> PagesController::ApplyKeptEdits(ImageView read, QString *note)
{
    std::vector<uint8_t> image(read.begin(), read.end());
    const UnsentEdits edits = std::exchange(m_unsentEdits, {});
    if (m_unsentController == m_pagesController && edits.fits(read)) {
        edits.applyTo(ImageSpan(image.data(), kImageSize));
        *note = m_host.commonText(
            QStringLiteral("edits_kept"),
            QStringLiteral("The controller was read again. The pages keep your changes that "
                           "were not written to it: press Apply to write them."));
    } else {
        *note =
            m_host.commonText(QStringLiteral("edits_dropped"),
                              QStringLiteral("The controller was read again and holds other settings than "
                                             "before: the pages show what it holds now. Your changes that "
                                             "were not written to it are gone."));
    }
    return image;
}
