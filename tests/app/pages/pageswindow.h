#pragma once
// A main window over a program folder whose lang.ini also holds the page test models, and,
// for tests that need an identified controller, a simulated box on virtual time.
#include "app/pages/pagescontroller.h"
#include "app/window/frminterface.h"
#include "link/linkrig.h"
#include "platform/hidcontroller.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"

#include <QFile>
#include <memory>

class PagesWindow
{
public:
    PagesWindow()
    {
        QFile fixture(QStringLiteral(QUENDRAL_FIXTURES_DIR "/pages/layout.ini"));
        fixture.open(QIODevice::ReadOnly);
        folder.write("lang.ini", folder.read("lang.ini") + "\r\n" + fixture.readAll());
    }
    ~PagesWindow()
    {
        w.reset();
        if (m_box)
            HidController::setTransportOverride(nullptr);
    }
    TfrmInterface &start()
    {
        w = std::make_unique<TfrmInterface>();
        return *w;
    }
    // Demonstration pages of a section, as the supported-version menu shows them.
    void showDemo(const QString &section)
    {
        w->session().SetDemoMode(true);
        w->session().ForgetController();
        w->pages().LoadParameterModel(section);
        w->pages().BuildParameterPages();
    }
    // The window's HID controller gets a simulated box, on virtual time (before start()).
    void useBox()
    {
        m_box = std::make_unique<Box>();
        HidController::setTransportOverride(&m_box->transport);
    }
    // `identity` identified through the box as the poll does it (the box plugged in again for
    // each): a supported controller is read automatically (`image`, else a plain image of its
    // family), one the program does not read is identified all the same.
    bool identify(const SimIdentity &identity, const QByteArray &image = {})
    {
        Box &b = *m_box;
        b.box.identity = identity;
        b.box.image = image.isEmpty() ? SimBox::defaultImage(identity) : image;
        const int asked = b.box.stats.infoRequests;
        if (b.path.isEmpty()) {
            b.path = b.transport.plug(&b.box);
        } else {
            b.transport.unplug(b.path);
            b.transport.replug(b.path);
        }
        const ControllerIdentity wanted{identity.deviceType, identity.hardware, identity.firmware};
        const DeviceSession &s = w->session();
        return b.time.pump.pumpUntil(
            [&] {
                return b.box.stats.infoRequests > asked && s.connected() && s.Identity() == wanted &&
                       !s.polling() && !s.isBusy();
            },
            b.time.now() + 30000);
    }
    bool identify(const QString &type, const QString &hardware, const QString &firmware,
                  const QByteArray &image = {})
    {
        SimIdentity identity;
        identity.deviceType = type;
        identity.hardware = hardware;
        identity.firmware = firmware;
        return identify(identity, image);
    }
    SimBox &box() { return m_box->box; }
    VirtualEventPump &pump() { return m_box->time.pump; }
    template <typename T> T *control(const QString &name) const { return w->findChild<T *>(name); }
    QStringList log() const { return page::LogText(*w).split('\n', Qt::SkipEmptyParts); }

    ProgramFolder folder;
    std::unique_ptr<TfrmInterface> w;

private:
    struct Box {
        VirtualTime time;
        SimTransport transport;
        SimBox box;
        QString path;
    };
    std::unique_ptr<Box> m_box;
};
