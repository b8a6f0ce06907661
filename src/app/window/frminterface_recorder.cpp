// The data-recorder page on the window: its controller, made with what it needs of the window,
// and the page's buttons, which forward to it.
#include "app/tools/recordercontroller.h"
#include "app/window/frminterface.h"
#include "ui_frminterface.h"

std::unique_ptr<RecorderController> TfrmInterface::CreateRecorder(TfrmInterface &w)
{
    RecorderController::Window window;
    window.frame = &w;
    window.ui = w.ui;
    window.message = [&w](const QString &text, TInfoMode mode) { w.ShowInfo(text, mode); };
    return std::make_unique<RecorderController>(w.session(), w.texts(), std::move(window));
}

RecorderController &TfrmInterface::recorder()
{
    return *m_recorder;
}

const RecorderController &TfrmInterface::recorder() const
{
    return *m_recorder;
}

void TfrmInterface::ConnectRecorderPage()
{
    connect(ui->btnStart, &QPushButton::clicked, this, &TfrmInterface::btnStartClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TfrmInterface::btnSaveClick);
    connect(ui->btnLoad, &QPushButton::clicked, this, &TfrmInterface::btnLoadClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TfrmInterface::btnPrintClick);
}

void TfrmInterface::btnStartClick()
{
    m_recorder->btnStartClick();
}

void TfrmInterface::btnSaveClick()
{
    m_recorder->btnSaveClick();
}

void TfrmInterface::btnLoadClick()
{
    m_recorder->btnLoadClick();
}

void TfrmInterface::btnPrintClick()
{
    m_recorder->btnPrintClick();
}
