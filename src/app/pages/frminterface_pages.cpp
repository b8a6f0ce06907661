// Parameter pages of the main window: loading the model and building the pages.
#include "app/frminterface.h"

#include "app/navlist.h"
#include "app/pages/pagebuilder.h"
#include "pages/modelloader.h"
#include "pages/mythread.h"
#include "platform/eventpump.h"
#include "platform/inifile.h"
#include "ui_frminterface.h"

#include <utility>
#include <vector>

namespace
{
constexpr quint64 kModelLoadLimitMs = 10000;

void applyModelNotes(TfrmInterface &w, const ModelLoadNotes &notes)
{
    const int icons[4] = {1, 8, 9, 10};
    for (int i = 0; i < 4; ++i)
        if (NavItem *item = w.NavigationItem(icons[i]))
            w.LoadImageFile(item->image(), notes.icons[size_t(i)]);
    for (const QString &problem : notes.problems)
        w.ShowInfo(problem, smLog);
}
} // namespace

void TfrmInterface::LoadParameterModel(const QString &section)
{
    // One load at a time: a worker still loading is let finish, and its model is taken over
    // first so that its waiter is released.
    if (FPageThread && !FPageThread->taken)
        TakeOverModelLoad();
    // The same controller's model again (a language change): the pages come back with the
    // values they show now, unsent edits included, not with the last read. They are kept in
    // an image of their own for the rebuild.
    m_shownSettings.clear();
    if (section.isEmpty() && FPagesFilled && FSession->connected() && FSession->settingsRead()) {
        m_shownSettings.assign(FSession->settingsImage().begin(), FSession->settingsImage().end());
        ControlsToSettings(ImageSpan(m_shownSettings.data(), kImageSize));
    }
    if (!section.isEmpty())
        FSession->NameDemoModel(section);
    if (!FLangIni)
        return;
    const QString chosen = ChooseModelSections(*FLangIni, section, FSession->deviceType(),
                                               FSession->hardwareVersion(), FSession->firmwareVersion())
                               .chosen();
    ModelLoadNotes notes;
    ReadParameterModel(*FLangIni, chosen, FVersion, &notes);
    applyModelNotes(*this, notes);
}

void TfrmInterface::StartModelLoad()
{
    if (FPageThread) {
        // An earlier identification's load ends first; its model is no longer wanted.
        delete FPageThread; // waits for it
        FPageThread = nullptr;
    }
    FPageReady = false;
    const IniFile noIni;
    auto *thread = new MyThread(true, FLangIni ? *FLangIni : noIni, FSession->Identity(), this);
    connect(thread, &QThread::finished, this, [this, guard = QPointer<MyThread>(thread)] {
        if (guard && guard == FPageThread) {
            TakeOverModelLoad();
            EventPump::instance().wake();
        }
    });
    FPageThread = thread;
    thread->start();
}

void TfrmInterface::TakeOverModelLoad()
{
    if (!FPageThread)
        return;
    FPageThread->wait();
    if (!FPageThread->done())
        return; // not started (or still running after all): nothing to take over yet
    if (!FPageThread->taken) {
        FPageThread->taken = true;
        FVersion = std::move(FPageThread->model());
        applyModelNotes(*this, FPageThread->notes());
    }
    FPageReady = true;
}

bool TfrmInterface::WaitModelLoaded()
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
        ShowInfo(
            QStringLiteral("The parameter model of %1 did not load within %2 seconds; no pages are shown.")
                .arg(FSession->deviceType())
                .arg(kModelLoadLimitMs / 1000),
            smLog);
    return FPageReady;
}

void TfrmInterface::KeepUnsentEdits()
{
    const ControllerIdentity controller = FSession->Identity();
    if (FPagesFilled && m_pagesController == controller && !FSession->demoMode()) {
        m_unsentEdits = UnsentEdits::Of(FSession->controllerImage(), PagesImageFormat(), FVersion,
                                        FPageValues, UiLanguage());
        m_unsentController = controller;
    } else if (m_unsentController != controller) {
        m_unsentEdits = UnsentEdits();
    }
}

void TfrmInterface::BuildParameterPages()
{
    const std::vector<uint8_t> shown = std::exchange(m_shownSettings, {});
    if (!shown.empty())
        BuildPages(shown.data());
    else
        BuildPages(FSession->settingsRead() ? FSession->settingsImage().data() : nullptr);
}

void TfrmInterface::BuildParameterPages(ImageView settings)
{
    m_shownSettings.clear();
    BuildPages(settings.data());
}

void TfrmInterface::BuildPages(const uint8_t *settings)
{
    FProfileIndex = -1;
    FPagesFilled = false;
    m_pagesController = ControllerIdentity();
    const ControllerIdentity controller = FSession->Identity();
    const bool identified = FSession->connected() && !controller.deviceType.isEmpty() &&
                            !controller.hardware.isEmpty() && !controller.firmware.isEmpty();
    PageBuilder(*this).build(identified && settings);
    if (!identified)
        return;
    if (!settings) {
        // Pages without device values show the model's defaults; they are never written.
        ui->btnUpdate->setEnabled(false);
        return;
    }
    m_pagesController = controller;
    const ImageView read(settings, kImageSize);
    if (!m_unsentEdits.isEmpty() && m_unsentController == m_pagesController) {
        std::vector<uint8_t> image(read.begin(), read.end());
        m_unsentEdits.applyTo(ImageSpan(image.data(), kImageSize));
        m_unsentEdits = UnsentEdits();
        FillPagesFromImage(ImageView(image.data(), kImageSize));
        ShowInfo(QStringLiteral("The controller was read again. The pages keep your changes that were not "
                                "written to it: press Apply to write them."),
                 smLog);
    } else {
        FillPagesFromImage(read);
    }
}
