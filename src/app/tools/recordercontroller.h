#pragma once
// The data-recorder page: the records of a motor checker with their statistics, read from the
// box by Start and kept in recorder files by Save and Load. The records and statistics are
// held here; the two tables show them.
#include "link/deviceview.h"
#include "link/recorder.h"
#include "tools/recorderfile.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

class DeviceSession;
class FeatureFrame;
class QWidget;

namespace Ui
{
class RecorderPage;
}
template <typename Form> class PageForm;

class RecorderController
{
public:
    // The page is made in `pageArea`.
    RecorderController(FeatureFrame &frame, DeviceSession &session, QWidget *pageArea);
    ~RecorderController();
    RecorderController(const RecorderController &) = delete;
    RecorderController &operator=(const RecorderController &) = delete;

    // ---- The page
    // Made on first use, hidden, its tables laid out; its captions follow when it first shows.
    QWidget *page();
    // Its fixed captions in the interface language (when it is made).
    void ApplyLanguage();
    // The page's form, the page made first.
    Ui::RecorderPage &form();

    // ---- Operations
    // Start reads the box's records (a controller identified, the link free); while the read
    // runs, the same button stops it.
    void btnStartClick();
    // Save writes the records and statistics into a recorder file, Load shows a file's.
    void btnSaveClick();
    void btnLoadClick();
    // Print has no action.
    void btnPrintClick();
    // A batch of records read by Start: appended, statistics updated.
    void RecorderBatch(const uint8_t *records, int size);

    // ---- State
    // The records and statistics the page shows, in recorder-file form.
    const RecorderTable &table() const { return m_table; }
    // The running statistics of Start's read.
    const RecorderStats &readStats() const { return m_stats; }
    // Start's read runs: the button stops it.
    bool reading() const { return m_reading; }
    // Start, which stays usable while its read holds the window; nullptr before the page is made.
    QWidget *stopControl() const;
    // The start and stop captions of Start in the interface language.
    std::pair<QString, QString> StartCaptions() const;

private:
    void LayOutPage();
    void ShowRecords();
    void ShowRecord(int n);
    void ShowStats();

    FeatureFrame &m_frame;
    DeviceSession &m_session;
    std::unique_ptr<PageForm<Ui::RecorderPage>> m_page;
    // Shows the page's captions when it comes into view.
    std::unique_ptr<QObject> m_pageShow;

    RecorderTable m_table;
    RecorderStats m_stats;
    bool m_reading = false;
};
