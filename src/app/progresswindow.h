#pragma once
// The progress window of a transfer: a label in the interface language and a bar. One at a
// time; a new one replaces any open one.
#include <QPointer>

class QString;
class QWidget;
class TfrmProgress;
class Texts;

class ProgressWindow
{
public:
    // Shown centred over `owner`, in its style.
    ProgressWindow(QWidget &owner, const Texts &texts) : m_owner(owner), m_texts(texts) {}
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    // Opens a fresh window for a transfer of `maximum` bytes.
    void open(int maximum);
    void close();
    // A second line under the label (which try of a read runs).
    void note(const QString &text);
    // Block transfers move the bar: by n sent bytes, or to the running received count. A value
    // past the maximum is not applied.
    void advance(int bytes);
    void set(int value);
    // The window while it is open.
    TfrmProgress *form() const;

private:
    QWidget &m_owner;
    const Texts &m_texts;
    QPointer<TfrmProgress> m_form;
};
