#pragma once
// The worker that loads the identified controller's parameter model while the GUI thread
// reads the settings. It works on its own copies of the identity and of lang.ini and fills
// a private model; the GUI thread takes that over once the thread has finished.
#include "link/deviceidentity.h"
#include "pages/modelloader.h"
#include "platform/inifile.h"

#include <QThread>
#include <atomic>
#include <memory>

class MyThread : public QThread
{
    Q_OBJECT
public:
    // Works on copies of lang.ini and the identity; starts at once unless created
    // suspended. `owner` (the main window) owns the thread.
    MyThread(bool createSuspended, const IniFile &langIni, const ControllerIdentity &identity,
             QObject *owner = nullptr);
    ~MyThread() override;

    // The load, on the worker.
    void Execute();

    // True once the load has ended; what it produced may then be read on any thread.
    bool done() const { return m_done.load(std::memory_order_acquire); }
    // Once done: the section the model came from, the model and what was mended.
    const QString &section() const { return m_section; }
    VERSION &model() { return *m_model; }
    const ModelLoadNotes &notes() const { return m_notes; }
    // Set by the GUI thread when it has taken the model over.
    bool taken = false;

protected:
    void run() override;

private:
    IniFile m_ini;
    ControllerIdentity m_identity;
    QString m_section;
    std::unique_ptr<VERSION> m_model;
    ModelLoadNotes m_notes;
    std::atomic<bool> m_done{false};
};
