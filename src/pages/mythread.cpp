#include "pages/mythread.h"

#include "app/frminterface.h"

MyThread::MyThread(bool createSuspended, TfrmInterface *window)
    : QThread(window ? window : frmInterface), m_model(std::make_unique<VERSION>())
{
    TfrmInterface *w = window ? window : frmInterface;
    setObjectName(QStringLiteral("MyThread"));
    if (w) {
        // Copies share the text data with the originals; a later write on the GUI thread
        // detaches, so the worker never sees it.
        if (w->FLangIni)
            m_ini = *w->FLangIni;
        m_type = w->FSession->FDeviceType;
        m_hardware = w->FSession->FHardwareVersion;
        m_firmware = w->FSession->FFirmwareVersion;
    }
    if (!createSuspended)
        start();
}

MyThread::~MyThread()
{
    wait();
}

void MyThread::run()
{
    Execute();
}

void MyThread::Execute()
{
    m_section = ChooseModelSections(m_ini, QString(), m_type, m_hardware, m_firmware).chosen();
    try {
        ReadParameterModel(m_ini, m_section, *m_model, &m_notes);
    } catch (const std::exception &e) {
        // The GUI thread still takes over what was read and ends its wait.
        m_notes.problems
            << QStringLiteral("Loading the parameter model stopped: %1").arg(QString::fromUtf8(e.what()));
    }
    // Publishes the results to the GUI thread, which reads them only after seeing this.
    m_done.store(true, std::memory_order_release);
}
