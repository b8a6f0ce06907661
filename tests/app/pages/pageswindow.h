#pragma once
// A main window over a program folder whose lang.ini also holds the page test models.
#include "app/frminterface.h"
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
    TfrmInterface &start()
    {
        w = std::make_unique<TfrmInterface>();
        return *w;
    }
    // Demonstration pages of a section, as the supported-version menu shows them.
    void showDemo(const QString &section)
    {
        w->ui->Demo1->setChecked(true);
        w->FSession->FDeviceType.clear();
        w->FSession->FHardwareVersion.clear();
        w->FSession->FFirmwareVersion.clear();
        w->FSession->FConnected = false;
        w->LoadParameterModel(section);
        w->BuildParameterPages();
    }
    template <typename T> T *control(const QString &name) const { return w->findChild<T *>(name); }
    QStringList log() const { return w->ui->eMessage->toPlainText().split('\n', Qt::SkipEmptyParts); }

    ProgramFolder folder;
    std::unique_ptr<TfrmInterface> w;
};
