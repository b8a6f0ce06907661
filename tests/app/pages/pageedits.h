#pragma once
// The parameter pages edited the way a user edits them: through their controls, whose change
// signals the pages take as the user's changes. What no control can change (curves and tables
// outside their editors, a control that is off) comes in through File > Import of a settings
// file that holds just those values, as a user may bring it.
#include "app/pages/pagescontroller.h"
#include "app/window/frminterface.h"
#include "support/useractions.h"
#include "tools/settingsfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QSlider>
#include <QTimer>
#include <cmath>
#include <functional>

namespace user
{

// File > Import answered with `file`, the way the test's dialog runner answers it.
using ImportFile = std::function<void(const QString &file)>;

class PageEditor
{
public:
    // `scratch`: where the settings file is written before it is imported.
    PageEditor(TfrmInterface &w, ImportFile import, QString scratch)
        : m_w(w), m_import(std::move(import)), m_scratch(std::move(scratch))
    {
    }

    // Chooses entry `option` of parameter k's combo. An editor that the custom entry opens is
    // closed at once, as a user leaves it: the stored text stays. False when the combo is
    // missing, off or has no such entry.
    bool choose(int k, int option) const
    {
        QComboBox *combo = m_w.pages().itemControls(k).combo;
        if (!combo || !combo->isEnabled() || option < 0 || option >= combo->count())
            return false;
        QTimer leave;
        leave.setSingleShot(true);
        QObject::connect(&leave, &QTimer::timeout, [] {
            if (QWidget *editor = QApplication::activeModalWidget())
                editor->close();
        });
        leave.start(0); // runs only inside an editor's own event loop
        combo->setCurrentIndex(option);
        leave.stop();
        return true;
    }

    // Sets parameter k's spin box, or moves its track bar to the value nearest `number`.
    // False when neither is there or the spin box is off (its custom entry is not chosen).
    bool setNumber(int k, double number) const
    {
        QWidget *companion = m_w.pages().itemControls(k).companion;
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(companion)) {
            if (!spin->isEnabled())
                return false;
            spin->setValue(number);
            return true;
        }
        auto *track = qobject_cast<QSlider *>(companion);
        const PageValue *v = m_w.pages().pageValues().value(k);
        if (!track || !track->isEnabled() || !v || v->steps.isEmpty())
            return false;
        int nearest = 0;
        for (int i = 1; i < v->steps.size(); ++i)
            if (std::abs(v->steps[i] - number) < std::abs(v->steps[nearest] - number))
                nearest = i;
        track->setValue(nearest);
        return true;
    }

    // Types `name` over the profile name. False when the box is missing or off.
    bool typeName(const QString &name) const
    {
        auto *box = m_w.findChild<QLineEdit *>(QStringLiteral("eName"));
        if (!box || !box->isEnabled())
            return false;
        box->selectAll();
        if (name.isEmpty())
            pressKey(box, Qt::Key_Backspace);
        else
            type(box, name);
        return true;
    }

    // Everything of `wanted` that the pages show otherwise: in page order each parameter's
    // entry, then its number; then the profile name; last, through a settings file, what no
    // control could take. Returns the controls whose wanted value even the file did not bring.
    QStringList edit(const PageValues &wanted) const
    {
        QMap<QString, QString> entries; // of the settings file, by key
        QMap<QString, int> parameterOf; // entry key -> parameter
        const auto shown = [this](int k) -> const PageValue & {
            return m_w.pages().pageValues().items[size_t(k)];
        };
        for (int k : ListedParameters(m_w.pages().version())) {
            const PageValue &want = wanted.items[size_t(k)];
            const QString n = QString::number(k + 1);
            if (want.hasCombo && want.option >= 0 && want.option != shown(k).option &&
                !choose(k, want.option))
                entries.insert(n, QString::number(want.option + 1));
            if (want.hasNumber && want.number != shown(k).number && !setNumber(k, want.number))
                entries.insert(ModeIsTrack(want.mode) ? n : n + QLatin1Char('t'),
                               QString::number(want.number, 'g', 15));
            if (want.hasText && want.text != shown(k).text)
                entries.insert(n + QLatin1Char('t'), want.text);
            for (const QString &key : {n, n + QLatin1Char('t')})
                if (entries.contains(key))
                    parameterOf.insert(key, k);
        }
        const PageValues &now = m_w.pages().pageValues();
        if (now.profileRow && wanted.profileName != now.profileName && !typeName(wanted.profileName))
            entries.insert(QStringLiteral("name"), SettingsNameEntry(wanted.profileName));
        if (!entries.isEmpty())
            importEntries(entries);

        QStringList missed;
        for (auto it = parameterOf.begin(); it != parameterOf.end(); ++it) {
            const int k = it.value();
            const PageValue &want = wanted.items[size_t(k)];
            const PageValue &is = shown(k);
            const bool option = it.key() == QString::number(k + 1) && !ModeIsTrack(want.mode);
            const bool same = option           ? is.option == want.option
                              : want.hasNumber ? std::abs(is.number - want.number) < 1e-6
                                               : is.text.compare(want.text, Qt::CaseInsensitive) == 0;
            if (!same)
                missed << (option ? QStringLiteral("cbItem%1") : QStringLiteral("eItem%1")).arg(k);
        }
        if (entries.contains(QStringLiteral("name")) && now.profileName != wanted.profileName)
            missed << QStringLiteral("eName");
        return missed;
    }

private:
    // A settings file of `entries` for the pages' controller or model, imported.
    void importEntries(const QMap<QString, QString> &entries) const
    {
        QByteArray file = "[" + SettingsSectionName(m_w.session().Identity()).toUtf8() + "]\r\n";
        for (auto it = entries.begin(); it != entries.end(); ++it)
            file += it.key().toUtf8() + '=' + it.value().toUtf8() + "\r\n";
        QFile out(m_scratch);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(file);
        out.close();
        m_import(m_scratch);
    }

    TfrmInterface &m_w;
    ImportFile m_import;
    QString m_scratch;
};

} // namespace user
