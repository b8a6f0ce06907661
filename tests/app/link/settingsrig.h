#pragma once
// A main window with a generic controller whose image its shipped model shows whole, on
// virtual time.
#include "app/frmprogress.h"
#include "app/pages/pagescontroller.h"
#include "link/deviceidentity.h"
#include "pages/modelloader.h"
#include "pages/paramodel.h"
#include "platform/inifile.h"
#include "platform/textutils.h"
#include "ui_frmprogress.h"
#include "windowrig.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <gtest/gtest.h>

constexpr int kValues = 192, kLimits = 96, kDefaults = 32; // the generic family's image

// A generic controller image its model (the shipped "AIRPLANE_ESC" section) can show whole:
// every parameter on option `option` of its list (or its last), numbers inside their range.
inline QByteArray genericImage(const QString &langIni, int option)
{
    VERSION m;
    ModelLoadNotes notes;
    ReadParameterModel(IniFile(langIni), QStringLiteral("AIRPLANE_ESC"), m, &notes);
    QByteArray image(240, '\0');
    image[1] = char(m.max); // parameters the controller knows
    for (int i = 0; i < m.item; ++i) {
        const ITEM &it = m.items[size_t(i)];
        const qsizetype n = ExpandValueList(it._evalue).size();
        if (!ModeHasCombo(it._mode) || n == 0)
            continue;
        image[kLimits + i] = char(n - 1);
        image[kValues + i] = char(qMin<qsizetype>(option, n - 1));
        image[kDefaults + i] = 0;
        if (ModeHasSpin(it._mode)) { // 16-bit custom range and value, high byte first
            image[kLimits + 16 + 2 * i + 1] = 0;
            image[kLimits + 48 + 2 * i] = char(1000 >> 8);
            image[kLimits + 48 + 2 * i + 1] = char(1000 & 0xFF);
            image[kValues + 16 + 2 * i + 1] = 10;
        }
    }
    return image;
}

struct SettingsRig : WindowRig {
    SimBox box;
    TfrmInterface *window = nullptr;
    QString boxPath;

    // Plugs a generic controller in and waits for its pages.
    void identify()
    {
        box.applyPreset(QStringLiteral("generic"));
        box.image = genericImage(folder.path(QStringLiteral("lang.ini")), 1);
        box.factoryImage = genericImage(folder.path(QStringLiteral("lang.ini")), 0);
        boxPath = transport.plug(&box);
        window = &start();
        ASSERT_TRUE(settled());
    }
    // The controller identified and read, nothing running.
    bool settled(quint64 withinMs = 5000)
    {
        return time.pump.pumpUntil(
            [this] {
                const DeviceSession &s = window->session();
                return s.connected() && s.settingsRead() && !s.isBusy() && !s.polling() &&
                       window->isEnabled();
            },
            time.now() + withinMs);
    }
    QComboBox *combo(int k) const { return window->pages().itemControls(k).combo; }
    bool idle() const { return !window->session().isBusy() && window->isEnabled(); }

    // Plugs in a controller that is identified but refuses every read, starts the window and
    // gathers the captions its progress window shows meanwhile.
    void plugRefusingReads()
    {
        box.applyPreset(QStringLiteral("generic"));
        box.faults.command = bcReadSettings;
        box.faults.nakStorm = -1;
        boxPath = transport.plug(&box);
        window = &start();
        box.log = [this](const QString &) {
            if (TfrmProgress *progress = window->progress().form())
                if (!progressCaptions.contains(progress->ui->Label1->text()))
                    progressCaptions << progress->ui->Label1->text();
            const QString status = statusLine();
            if (!status.isEmpty() && (statusLines.isEmpty() || statusLines.last() != status))
                statusLines << status;
        };
    }
    // The main window's status line on what the link does.
    QString statusLine() const
    {
        const QLabel *line = window->statusBar()->findChild<QLabel *>();
        return line ? line->text() : QString();
    }
    QStringList progressCaptions;
    QStringList statusLines; // as they changed
};
