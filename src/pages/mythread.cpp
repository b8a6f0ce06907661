#include "pages/mythread.h"

MyThread::MyThread(bool createSuspended, const IniFile &langIni, const ControllerIdentity &identity,
                   QObject *owner)
    : QThread(owner), m_ini(langIni), m_identity(identity), m_model(std::make_unique<VERSION>())
{
    // The copy shares the text data with the original; a later write on the GUI thread
    // detaches, so the worker never sees it.
    setObjectName(QStringLiteral("MyThread"));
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
    m_section =
        ChooseModelSections(m_ini, QString(), m_identity.deviceType, m_identity.hardware, m_identity.firmware)
            .chosen();
    try {
        ReadParameterModel(m_ini, m_section, *m_model, &m_notes);
    } catch (const std::exception &e) {
        // The GUI thread still takes over what was read and ends its wait.
        m_notes.problems.push_back(
            {"model_stopped", "Loading the parameter model stopped: %1", {QString::fromUtf8(e.what())}});
    }
    // Publishes the results to the GUI thread, which reads them only after seeing this.
    m_done.store(true, std::memory_order_release);
}
